#pragma once

#include <cstdio>
#include <cstdlib>

// A promise of the code under test that an input broke: says which, then stops
// the program, so that the fuzzer keeps the input and the replay fails.
#define FUZZ_CHECK(condition, what)                                                                          \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "fuzz check failed: %s (%s)\n", what, #condition);                          \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)
