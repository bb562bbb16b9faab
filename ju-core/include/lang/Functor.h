#ifndef LANG_FUNCTOR_H
#define LANG_FUNCTOR_H

namespace lang {

/** Calls a member function without arguments on an object. */
template <class F, class O>
inline void callFunc(F f, O o) {
  (o->*f)();
}

/** Calls a member function with one argument on an object. */
template <class F, class O, class A>
inline void callFunc(F f, O o, const A& a) {
  (o->*f)(a);
}

/** The callable interface behind lang::Functor. */
class FuncBase {
public:
  /** Runs the call. */
  virtual void operator()() = 0;
  /** A new heap copy of this callable. */
  virtual FuncBase* clone() const = 0;
  virtual ~FuncBase() {}
};

/**
 * A bound member function without argument.
 * R is the member's result type (discarded), F the member-function pointer
 * type, O the object pointer type.
 */
template <class R, class F, class O>
class Func1 : public FuncBase {
public:
  Func1(F f, O o) : m_f(f), m_o(o) {}
  void operator()() override { callFunc(m_f, m_o); }
  FuncBase* clone() const override { return new Func1<R, F, O>(m_f, m_o); }

private:
  F m_f;
  O m_o;
};

/** A bound member function with one stored argument (held by value). */
template <class R, class F, class O, class A>
class Func2 : public FuncBase {
public:
  Func2(F f, O o, const A& a) : m_f(f), m_o(o), m_a(a) {}
  void operator()() override { callFunc(m_f, m_o, m_a); }
  FuncBase* clone() const override { return new Func2<R, F, O, A>(m_f, m_o, m_a); }

private:
  F m_f;
  O m_o;
  A m_a;
};

/**
 * A callable made of a member function, an object pointer and at most one
 * argument, which it copies. The functor owns its heap FuncBase; copying a
 * functor clones it.
 *
 *   lang::Functor f(&AudioOutput::refill, this);
 *   lang::Functor g(&Game::fetch, this, lang::String("url"));
 */
class Functor {
public:
  template <class F, class O>
  Functor(F f, O o)
      : m_func(new Func1<decltype((o->*f)()), F, O>(f, o)) {}

  template <class F, class O, class A>
  Functor(F f, O o, const A& a)
      : m_func(new Func2<decltype((o->*f)(a)), F, O, A>(f, o, a)) {}

  Functor(const Functor& other) : m_func(other.m_func->clone()) {}

  Functor& operator=(const Functor& other) {
    if (this != &other) {
      FuncBase* copy = other.m_func->clone();
      delete m_func;
      m_func = copy;
    }
    return *this;
  }

  ~Functor() { delete m_func; }

  /** Runs the bound call. */
  void operator()() const { (*m_func)(); }

  /** The callable (owned by the functor). */
  FuncBase* func() const { return m_func; }

private:
  FuncBase* m_func;
};

} // namespace lang

#endif
