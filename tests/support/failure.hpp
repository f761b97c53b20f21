#pragma once

#include <functional>
#include <string>

namespace skarvelin::testing {

// The message of the error of type E that `call` throws, or "<no error>".
// Any other error type escapes and fails the test.
template <typename E>
std::string failure_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const E& e) {
        return e.what();
    }
    return "<no error>";
}

}  // namespace skarvelin::testing
