#pragma once
// Iterator traits, tags and std::distance for the containers, without <iterator>: that header
// brings the stream iterators and most of <ios> into every unit that uses a container.
#include <cstddef>
#if defined(__GLIBCXX__) && __has_include(<bits/stl_iterator_base_funcs.h>)
#include <bits/stl_iterator_base_types.h>
#include <bits/stl_iterator_base_funcs.h>
#else
#include <iterator>
#endif
