// JumpError: the libjpeg error manager of the tests' encoder and reference
// decoder, which longjmps back to the caller instead of exiting and prints
// nothing. Set jump with setjmp before any libjpeg call that may fail.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct JumpError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] inline void JumpOnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JumpError*>(cinfo->err)->jump, 1);
}

inline void Silent(j_common_ptr) {}
