#pragma once
// Root of the program's exception classes. Logs name an exception by its class name, so
// every class carries its own (see TAVRO_EXCEPTION_CLASS).
#include <exception>
#include <stdexcept>
#include <string>

class ERQBase : public std::runtime_error {
 public:
  explicit ERQBase(const std::string& message) : std::runtime_error(message) {}
  virtual const char* ClassName() const noexcept { return "Exception"; }
};

// Declares `class Name : public Base` that inherits Base's constructors and reports "Name".
#define TAVRO_EXCEPTION_CLASS(Name, Base)                             \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }

// The class name used in log lines: our own classes report theirs, others the demangled
// C++ type name.
std::string ExceptionClassName(const std::exception& e);
