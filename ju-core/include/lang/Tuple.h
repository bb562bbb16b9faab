#ifndef LANG_TUPLE_H
#define LANG_TUPLE_H

namespace lang {

/** A plain record of two default-constructed members. */
template <class A, class B>
class Tuple {
public:
  A first;
  B second;

  Tuple() : first(), second() {}
  Tuple(const A& a, const B& b) : first(a), second(b) {}

  bool operator==(const Tuple<A, B>& o) const { return first == o.first && second == o.second; }
  bool operator!=(const Tuple<A, B>& o) const { return !(*this == o); }
};

} // namespace lang

#endif
