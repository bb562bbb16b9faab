/*
 * Throws the io exceptions through throwError and catches them by ever wider base types, down to
 * lang::Throwable, checking that the formatted message survives. FAIL() after a throw catches a
 * throwError that returns.
 */
#include "io/DataCorruptedException.h"
#include "io/FileNotFoundException.h"
#include "io/IOException.h"
#include "lang/FormatException.h"
#include "lang/throwError.h"
#include <gtest/gtest.h>

using lang::Format;
using lang::String;

TEST(IOExceptionFamily, CaughtThroughTheirBases) {
  try {
    lang::throwError(io::FileNotFoundException(Format("Failed to open {0} for writing", "out/x.dat")));
    FAIL();
  } catch (const io::IOException& e) {
    EXPECT_EQ(String("Failed to open out/x.dat for writing"), e.getMessage().format());
  }
  try {
    lang::throwError(io::DataCorruptedException(Format("Bad chunk {0,x} in {1}", 255, "a.hgr")));
    FAIL();
  } catch (const lang::Exception& e) {
    // The "x" after the index asks for hexadecimal, so 255 prints as ff.
    EXPECT_EQ(String("Bad chunk ff in a.hgr"), e.getMessage().format());
  }
  try {
    lang::throwError(io::IOException(Format("Read failed")));
    FAIL();
  } catch (const lang::Throwable& e) {
    EXPECT_EQ(String("Read failed"), e.getMessage().format());
  }
}

TEST(IOExceptionFamily, MalformedPatternSurfacesAsFormatException) {
  // {1} asks for a second argument where one was given, so the formatting error arrives in place
  // of the IOException.
  EXPECT_THROW(io::IOException(Format("{1}", "only one")), lang::FormatException);
}
