#pragma once

#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>

// Unwinds to the outermost handler without showing a message.
struct EAbort final : std::exception {
    const char* what() const noexcept override { return "Operation aborted"; }
};

// A file that could not be read or written; the message box that reports it
// offers to retry.
struct EFileError : std::runtime_error {
    EFileError(const std::string& message, std::string fileName, bool writing)
        : std::runtime_error(message), FileName(std::move(fileName)), Writing(writing) {}
    std::string FileName;
    bool Writing;
};

// Damage to an essential structure of untrusted input; Offset is where the
// reader stopped.
struct EFormatError : std::runtime_error {
    EFormatError(const std::string& message, size_t offset)
        : std::runtime_error(message), Offset(offset) {}
    size_t Offset;
};
