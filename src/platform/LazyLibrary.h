#pragma once

#include <QString>

#include <mutex>
#include <type_traits>

namespace platform {

// A shared library opened when one of its functions is first called rather
// than when the process starts: the program defines the functions it uses
// itself, each forwarding to the library's own through call() or run(). A start
// that never calls them (the window's first showing, most runs of a tool)
// neither maps nor relocates the library.
class LazyLibrary {
public:
    explicit LazyLibrary(const char *soname) : mSoname(soname) {}
    LazyLibrary(const LazyLibrary &) = delete;
    LazyLibrary &operator=(const LazyLibrary &) = delete;

    // The library's function of that name; null when the library cannot be
    // opened or has no such function, which is said once on the console.
    template <typename Function>
    Function function(const char *name)
    {
        return reinterpret_cast<Function>(address(name));
    }

    // Calls the library's function of that name, which has the type of the
    // program's own function Own; gives back the failure value when there is
    // no such function. Looked up once.
    template <auto Own, typename Failure, typename... Args>
    auto call(const char *name, Failure failure, Args... args)
    {
        using Result = std::invoke_result_t<decltype(Own), Args...>;
        static const auto found = function<decltype(Own)>(name);
        return found ? found(args...) : Result(failure);
    }

    // The same for a function that returns nothing.
    template <auto Own, typename... Args>
    void run(const char *name, Args... args)
    {
        static const auto found = function<decltype(Own)>(name);
        if (found)
            found(args...);
    }

    // Why the library could not be opened; empty once it was.
    QString problem();

private:
    void *address(const char *name);
    void open();

    const char *mSoname;
    std::once_flag mOpened;
    void *mHandle = nullptr;
    QString mProblem;
};

} // namespace platform
