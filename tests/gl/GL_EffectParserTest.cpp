// Effect files: preprocessing, tokens, directives and the messages of malformed effects.
#include <gr/gl/GL_EffectParser.h>
#include <gr/gl/GL_Shader.h>
#include <gr/GraphicsException.h>
#include <io/IOException.h>
#include <lang/Ptr.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GL_TestFiles.h"

namespace {

using gltest::TempDir;

// Takes the loader's array as a string without its closing NUL. That NUL is counted in size(), so
// the length is size() - 1, and passing the length keeps a NUL inside the text from cutting the
// string short.
std::string textOf(const lang::Array<char>& text) {
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(0, text.last());
  return std::string(text.begin(), text.size() - 1);
}

// The directive lines are given without line ends. Exceptions are not caught here, so callers can
// check which type leaves the loader.
std::string preprocess(const std::string& path, const std::vector<std::string>& lines = {}) {
  lang::Array<lang::String> directives;
  for (const auto& l : lines)
    directives.add(l.c_str());
  lang::Array<char> text;
  gr::GL_EffectParser::loadAndPreProcess(path.c_str(), directives, text);
  return textOf(text);
}

// The message of the exception a shader construction throws ("" when none).
std::string effectError(const std::string& path) {
  // The constructor loads and parses the file at once, so constructing the shader is enough to
  // trigger the error. Only lang::Exception becomes text; another exception type would leave this
  // helper and fail the calling test.
  try {
    lang::Ptr<gr::GL_Shader> shader = new gr::GL_Shader(nullptr, "test", path.c_str(), 0);
  } catch (const lang::Exception& e) {
    // The text is copied into the returned string before the exception object ends with the
    // handler.
    return e.getMessage().format().c_str();
  }
  return "";
}

// Two parallel lists: lines[i] is the line, counted from 1, on which tokens[i] stands.
struct Tokens {
  std::vector<std::string> tokens;
  std::vector<int> lines;
};

// The text is taken by value because the tokenizer gets a plain char pointer into it. The
// std::string supplies the closing NUL, and &text[0] stays valid for an empty text too.
Tokens tokenize(std::string text) {
  lang::Array<lang::String> tokens;
  lang::Array<int> lines;
  gr::GL_EffectParser::tokenize(&text[0], tokens, lines);
  Tokens t;
  for (int i = 0; i < tokens.size(); ++i) {
    t.tokens.push_back(tokens[i].c_str());
    t.lines.push_back(lines[i]);
  }
  return t;
}

TEST(GL_EffectParser, TokensAndLines) {
  const Tokens t = tokenize("a=b;\n\n  technique\tT{\r\n#define X}\n\nend");
  const std::vector<std::string> tokens = {"a", "=", "b", ";", "technique", "T", "{", "#", "define", "X", "}", "end"};
  const std::vector<int> lines = {1, 1, 1, 1, 3, 3, 3, 4, 4, 4, 4, 6};
  EXPECT_EQ(tokens, t.tokens);
  EXPECT_EQ(lines, t.lines);
}

TEST(GL_EffectParser, DirectiveWithOrWithoutBlankGivesTheSameTokens) {
  EXPECT_EQ(tokenize("#define A").tokens, tokenize("# define A").tokens);
  EXPECT_TRUE(tokenize(" \t\r\n").tokens.empty());
}

TEST(GL_EffectParser, LoadFileContentEndsWithNul) {
  TempDir dir;
  // The explicit length 4 is needed, since the literal would otherwise stop at its inner NUL. The
  // load then gives those 4 bytes plus the terminator, 5 in all.
  const std::string path = dir.write("a.fx", std::string("ab\0c", 4));
  lang::Array<char> text;
  gr::GL_EffectParser::loadFileContent(path.c_str(), text);
  // This must be an ASSERT: the lines below index up to 4 and may run only when the array has that
  // size.
  ASSERT_EQ(5, text.size());
  EXPECT_EQ(0, text[2]);
  EXPECT_EQ('c', text[3]);
  EXPECT_EQ(0, text[4]);
  EXPECT_THROW(gr::GL_EffectParser::loadFileContent(dir.file("missing.fx").c_str(), text), io::IOException);
}

TEST(GL_EffectParser, LinesGoInFrontInTheirOrder) {
  TempDir dir;
  const std::string path = dir.write("a.glsl", "body\n");
  // Each directive line gets its own newline and the body follows unchanged. "#version" therefore
  // stays first when it is passed first.
  EXPECT_EQ("#version 120\n#define A\nbody\n", preprocess(path, {"#version 120", "#define A"}));
  EXPECT_EQ("body\n", preprocess(path));
}

TEST(GL_EffectParser, IncludesAreReplacedAndResolvedAgainstTheFirstFilesFolder) {
  TempDir dir;
  dir.write("common.h", "common-text #include \"deep.h\"");
  dir.write("deep.h", "deep-text");
  // An include inside included text is found from the folder of the file being preprocessed.
  dir.write("sub/deep.h", "wrong");
  // The replacement runs from '#' to the end of the line, so " trailing words" disappears while
  // the newline before "end" stays.
  const std::string path = dir.write("a.fx", "start\n#include \"common.h\" trailing words\nend");
  EXPECT_EQ("start\ncommon-text deep-text\nend", preprocess(path));
}

TEST(GL_EffectParser, EmptyAndShortIncludesKeepTheRestIntact) {
  TempDir dir;
  dir.write("empty.h", "");
  dir.write("x.h", "x");
  // The empty include leaves its "\r\n" behind, giving two line ends in a row. The second include
  // replaces a long stretch with the single character x, so the text after it has to move up
  // without losing "\nC".
  const std::string path = dir.write("a.fx", "A\r\n#include \"empty.h\"\r\nB #include \"x.h\" long tail of text\nC");
  EXPECT_EQ("A\r\n\r\nB x\nC", preprocess(path));
}

TEST(GL_EffectParser, IncludeFailures) {
  TempDir dir;
  dir.write("b.h", "#include \"c.h\"");
  dir.write("c.h", "c");
  dir.write("self.h", "#include \"a.fx\"");
  struct Case {
    const char* text;
    std::string message;
  };
  // The path is fixed before the file exists because the expected messages contain it. The loop
  // below rewrites a.fx for each case.
  const std::string path = dir.file("a.fx");
  // A name may be included once per load, even where there is no real cycle: two plain includes of
  // c.h are already refused. The effect file counts as well, so self.h cannot include a.fx. An
  // opening quote must be closed on the same line, before the text ends.
  const Case cases[] = {
      {"#include \"c.h\"\n#include \"c.h\"\n",
       "File " + path + " contains cyclic dependencies (c.h) which are not supported!"},
      // The same name reached again through another included file.
      {"#include \"b.h\"\n#include \"c.h\"\n",
       "File " + path + " contains cyclic dependencies (c.h) which are not supported!"},
      {"#include \"self.h\"\n", "File " + path + " contains cyclic dependencies (a.fx) which are not supported!"},
      {"#include \"c.h\n\"\n", "File " + path + ": Malformed #include!"},
      {"#include c.h\n", "File " + path + ": Malformed #include!"},
      {"x #include \"c.h", "File " + path + ": Malformed #include!"},
  };
  for (const Case& c : cases) {
    dir.write("a.fx", c.text);
    // Failures of the effect file's own loading pass unchanged (not wrapped).
    EXPECT_EQ(c.message, effectError(path)) << c.text;
  }
  dir.write("a.fx", "#include \"missing.h\"\n");
  EXPECT_THROW(preprocess(path), io::IOException);
  // An empty name names the folder itself, which is refused by its stream.
  dir.write("a.fx", "#include \"\"\n");
  EXPECT_THROW(preprocess(path), io::IOException);
}

// Files and texts with their includes are capped, so an endless device named by an
// include (here through a link) ends the load at once with a clear message.
TEST(GL_EffectParser, OversizedTextsAreRefused) {
  const int max = gr::GL_EffectParser::MAX_TEXT_BYTES;
  TempDir dir;
  const std::string path = dir.file("a.fx");
  const std::string tooLarge = "File " + path + " is larger than " + std::to_string(max) + " bytes";
  const std::string tooLargeWithIncludes =
      "File " + path + " with its includes is larger than " + std::to_string(max) + " bytes";

  dir.write("a.fx", std::string(size_t(max), 'x'));
  // The cap is inclusive: exactly max bytes load, and one more byte is refused below. The closing
  // NUL is not part of this count, as textOf drops it.
  EXPECT_EQ(size_t(max), preprocess(path).size());
  dir.write("a.fx", std::string(size_t(max) + 1, 'x'));
  EXPECT_EQ(tooLarge, effectError(path));

  const std::string zero = dir.file("zero.h");
  ASSERT_EQ(0, symlink("/dev/zero", zero.c_str()));
  dir.write("a.fx", "#include \"zero.h\"\n");
  // The message names the included file that broke the cap, not the effect that includes it.
  EXPECT_EQ("File " + zero + " is larger than " + std::to_string(max) + " bytes", effectError(path));

  // Each file within the cap, the text with its includes past it.
  const std::string half(size_t(max) / 2, 'x');
  // Each half fits alone, but both halves plus the two newlines left from the include lines pass
  // max.
  dir.write("h1.h", half);
  dir.write("h2.h", half);
  dir.write("a.fx", "#include \"h1.h\"\n#include \"h2.h\"\n");
  EXPECT_EQ(tooLargeWithIncludes, effectError(path));
  // The half, one newline and a half shortened by one character add up to twice the half, which is
  // exactly max, so this text is still accepted.
  dir.write("a.fx", "#include \"h1.h\"\n" + half.substr(1));
  EXPECT_EQ(size_t(max), preprocess(path).size());

  // Directive lines put in front count too.
  dir.write("a.glsl", std::string(size_t(max) - 4, 'x'));
  // "abc" and its newline take 4 bytes, which fills the text up to max. "abcd" takes 5 and goes
  // one byte over.
  EXPECT_NO_THROW(preprocess(dir.file("a.glsl"), {"abc"}));
  try {
    preprocess(dir.file("a.glsl"), {"abcd"});
    ADD_FAILURE() << "no exception";
  } catch (const gr::GraphicsException& e) {
    EXPECT_EQ("File " + dir.file("a.glsl") + " with its includes is larger than " + std::to_string(max) + " bytes",
              std::string(e.getMessage().format().c_str()));
  }
}

TEST(GL_EffectParser, FindIncludeFilename) {
  const char* text = "ab\n  #include \"name.h\"  \r\nrest";
  lang::String name;
  const char* begin = nullptr;
  const char* end = nullptr;
  // Stops the test on a miss, because end is dereferenced below and would still be null.
  ASSERT_TRUE(gr::GL_EffectParser::findIncludeFilename(text, name, begin, end));
  EXPECT_STREQ("name.h", name.c_str());
  // Offset 5 is the '#', after "ab", the newline and two blanks. The end pointer stands on the
  // line end itself, past the blanks behind the closing quote, so the caller can replace [begin,
  // end) and keep the line end.
  EXPECT_EQ(text + 5, begin);
  EXPECT_EQ('\r', *end);
  // With a blank after '#' the line is not taken as an include. It stays in the text and the
  // parser later rejects it as an unsupported directive.
  EXPECT_FALSE(gr::GL_EffectParser::findIncludeFilename("# include \"x\"", name, begin, end));
}

// Effects whose parse fails: the inner message of "Error in effect: <path>\n\n<inner>".
TEST(GL_EffectParser, MalformedEffectsGiveTheirMessageAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Most texts stop right at the fault, and the line reported is that of the last token read.
  // Comments are not stripped: in "// a comment here" the "//" is taken as a property name, so "a"
  // stands where '=' is expected. Pass keys and values are case-sensitive, so "true" fails where
  // "TRUE" is accepted. Messages about unknown names or values carry no line number.
  const Case cases[] = {
      {"priority = 1;\n\n#", "Line 3: Unexpected EOF while parsing pre-prosessor directive"},
      {"#define", "Line 1: Unexpected EOF while parsing pre-prosessor directive"},
      {"\n#ifdef", "Line 2: Unexpected EOF while parsing pre-prosessor directive"},
      {"# include \"x.h\"\n", "Line 1: Unsupported pre-prosessor directive include"},
      {"}", "Line 1: Unexpected '}' encountered"},
      {"technique T", "Line 1: Unexpected EOF while parsing 'technique'"},
      {"technique ; {", "Line 1: Malformed or missing name ';' for 'technique'"},
      {"\ntechnique T x", "Line 2: Expected '{' instead of: x"},
      {"technique T {\n  foo", "Line 2: Unexpected token 'foo', expecting 'pass'"},
      {"technique T {\n  pass", "Line 2: Unexpected EOF while parsing 'pass'"},
      {"technique T {\n  pass { {", "Line 2: Malformed or missing name '{' for 'pass'"},
      {"technique T {\n  pass P (", "Line 2: Expected '{' instead of: ("},
      {"technique T {\n  pass P {\n\n    EnableBlending = TRUE", "Line 4: Unexpected EOF while parsing pass property"},
      {"technique T {\n  pass P {\n  }\n}", "Line 3: Pass missing vertex shader!"},
      {"technique T {\n", "Unexpected EOF while parsing file"},
      {"priority = 1", "Line 1: Unexpected EOF while parsing property"},
      {"= = b ;", "Line 1: Malformed name '=' for property!"},
      {"a b c ;", "Line 1: Malformed property! Expecting '=' instead of b"},
      {"a = ; ;", "Line 1: Malformed value ';' for property!"},
      {"a = b c", "Line 1: Malformed property! Expecting ';' instead of c"},
      {"// a comment here\n", "Line 1: Malformed property! Expecting '=' instead of a"},
      {"pass P { }", "Line 1: Malformed property! Expecting '=' instead of P"},
      {"color = red;", "Unknown property for shader: color"},
      {"sort = Sideways;", "Unknown sort mode Sideways"},
      {"technique T {\n  pass P {\n    enableblending = TRUE;", "Unsupported key \"enableblending\""},
      {"technique T {\n  pass P {\n    EnableBlending = true;", "Unsupported value \"true\""},
  };
  TempDir dir;
  const std::string path = dir.file("bad.fx");
  for (const Case& c : cases) {
    dir.write("bad.fx", c.text);
    EXPECT_EQ("Error in effect: " + path + "\n\n" + c.message, effectError(path)) << c.text;
  }
}

// A parse error leaves as an exception and fails the calling test. The file stays in dir as e.fx,
// so a test can overwrite it and reload the same shader.
lang::Ptr<gr::GL_Shader> load(const TempDir& dir, const std::string& text) {
  const std::string path = dir.write("e.fx", text);
  return new gr::GL_Shader(nullptr, "e", path.c_str(), 0);
}

TEST(GL_EffectParser, PropertiesOnlyMakeAShaderWithoutTechniques) {
  TempDir dir;
  // Top-level property names match in any case, unlike the keys inside a pass.
  lang::Ptr<gr::GL_Shader> s = load(dir, "Priority = 300;\nSORT = BackToFront;\n");
  EXPECT_EQ(0, s->techniques());
  // The priority keeps only its low 8 bits: 300 - 256 = 44.
  EXPECT_EQ(44, s->priority());
  EXPECT_EQ(gr::Shader::SORT_BACKTOFRONT, s->sort());
  EXPECT_TRUE(s->enabled());
  // Without techniques there are no passes to run, although the shader still reports itself
  // enabled.
  EXPECT_EQ(0, s->begin());
  EXPECT_STREQ("e", s->name().c_str());
  EXPECT_EQ(dir.file("e.fx"), s->filePath().c_str());
}

TEST(GL_EffectParser, IfdefElseEndif) {
  TempDir dir;
  struct Case {
    const char* text;
    int priority;
  };
  // Every case is read off the resulting priority, which is 0 when no assignment was reached. In
  // the nested case the skip counts the inner #ifdef and #endif, so the inner #else does not end
  // it and the outer #else selects 4. In the last case the brace closing the technique sits inside
  // the taken branch, and the later #endif is accepted at top level.
  const Case cases[] = {
      {"#define P\n#ifdef P\npriority = 5;\n#else\npriority = 7;\n#endif\n", 5},
      {"#ifdef P\npriority = 5;\n#else\npriority = 7;\n#endif\n", 7},
      // A pragma with the same word defines it too.
      {"#pragma P\n#ifdef P\npriority = 5;\n#endif\n", 5},
      // A version line does not define its argument.
      {"#version P\n#ifdef P\npriority = 5;\n#endif\n", 0},
      // Nested ifdef inside a skipped branch.
      {"#ifdef A\n#ifdef B\npriority = 1;\n#else\npriority = 2;\n#endif\npriority = 3;\n#else\npriority = 4;\n#endif\n", 4},
      // The skip matches bare words too.
      {"#ifdef A\npriority = 1;\nendif\npriority = 9;\n", 9},
      // Skipping past the last token ends the file normally at top level.
      {"priority = 6;\n#ifdef A\npriority = 1;\n", 6},
      // A define inside a technique is gone after its closing brace.
      {"technique T {\n#define X\n}\n#ifdef X\npriority = 3;\n#endif\n", 0},
      {"technique T {\n#define X\n#ifdef X\n}\npriority = 3;\n#endif\n", 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.priority, load(dir, c.text)->priority()) << c.text;
}

TEST(GL_EffectParser, EnableMoveUvSetsTheOffsetVector) {
  TempDir dir;
  // The vector outlives the technique that holds the define, although the define itself ends at
  // the closing brace.
  EXPECT_TRUE(load(dir, "technique T {\n#define ENABLE_MOVEUV\n}\n")->hasVector("TEX0_OFFSET"));
  // The whole word must match; a longer name with the same beginning sets nothing.
  EXPECT_FALSE(load(dir, "#define ENABLE_MOVEUVS\n")->hasVector("TEX0_OFFSET"));
  const lang::Ptr<gr::GL_Shader> s = load(dir, "#pragma ENABLE_MOVEUV\n");
  EXPECT_TRUE(s->hasVector("TEX0_OFFSET"));
  const math::float4 v = s->getVector("TEX0_OFFSET");
  EXPECT_EQ(0.f, v.x + v.y + v.z + v.w);
}

TEST(GL_EffectParser, TechniquesKeepFileOrder) {
  TempDir dir;
  // The second A is kept as a technique of its own, so names need not be unique and the count is
  // 3. The first technique is selected after loading.
  const lang::Ptr<gr::GL_Shader> s = load(dir, "technique A {\n}\ntechnique B { }\ntechnique A { }");
  ASSERT_EQ(3, s->techniques());
  EXPECT_STREQ("A", s->getTechnique(0)->name().c_str());
  EXPECT_STREQ("B", s->getTechnique(1)->name().c_str());
  EXPECT_EQ(0, s->technique());
  EXPECT_EQ(nullptr, s->getTechnique(3));
  EXPECT_EQ(nullptr, s->getTechnique(-1));
}

TEST(GL_EffectParser, OnlyTheFirst128TechniquesAreSelectable) {
  TempDir dir;
  std::string text;
  // The number in each name equals the technique's index, so T127 is index 127.
  for (int i = 0; i < 130; ++i)
    text += "technique T" + std::to_string(i) + " { }\n";
  lang::Ptr<gr::GL_Shader> s = load(dir, text);
  ASSERT_EQ(130, s->techniques());
  s->setTechnique("T127");
  EXPECT_EQ(127, s->technique());
  EXPECT_TRUE(s->enabled());
  // The selected index is 8 bits wide: a technique past it is refused, not wrapped around.
  s->setTechnique("T128");
  // -1 means that no technique is selected, and the shader then counts as disabled. Lookup by name
  // is not limited in this way and still finds T129.
  EXPECT_EQ(-1, s->technique());
  EXPECT_FALSE(s->enabled());
  EXPECT_TRUE(s->hasTechnique("T129"));
}

TEST(GL_EffectParser, FailedParseResetsTheShaderOnReload) {
  TempDir dir;
  lang::Ptr<gr::GL_Shader> s = load(dir, "technique A { }\n");
  ASSERT_EQ(1, s->techniques());
  // The stray brace follows a complete technique, so the parse fails only after A has been read.
  // The zero count below shows that neither the old technique nor the newly read one survives the
  // failure.
  dir.write("e.fx", "technique A { }\n}");
  EXPECT_THROW(s->reload(nullptr), gr::GraphicsException);
  EXPECT_EQ(0, s->techniques());
  EXPECT_FALSE(s->enabled());
  EXPECT_EQ(0, s->begin());
}

}  // namespace
