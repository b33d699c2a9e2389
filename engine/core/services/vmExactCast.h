#pragma once

#include <typeinfo>

// p as a T where its object is exactly a T (not a class derived from it), otherwise null. For the render
// loops that ask of every voice in every tick whether it can join a group: a dynamic_cast through a class
// with several bases walks the class hierarchy each time; comparing the type is one check where the type
// matches. T must have Base as a non-virtual base.
template <class T, class Base> T* vmExactCast(Base* p)
{
    return p != nullptr && typeid(*p) == typeid(T) ? static_cast<T*>(p) : nullptr;
}
