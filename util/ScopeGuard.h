#pragma once
// Undo work that must run however a block ends (TScopeExit) or only when it ends with an exception (TScopeFail),
// in place of a catch (...) that undoes and throws again. The undo must not throw.
#include <exception>
#include <utility>

template <typename F> class TScopeExit
{
public:
    explicit TScopeExit(F undo) : fUndo(std::move(undo)) {}
    ~TScopeExit() { fUndo(); }
    TScopeExit(const TScopeExit &) = delete;
    TScopeExit &operator=(const TScopeExit &) = delete;

private:
    F fUndo;
};

template <typename F> class TScopeFail
{
public:
    explicit TScopeFail(F undo) : fUndo(std::move(undo)), fExceptions(std::uncaught_exceptions()) {}
    ~TScopeFail()
    {
        if (std::uncaught_exceptions() > fExceptions)
            fUndo();
    }
    TScopeFail(const TScopeFail &) = delete;
    TScopeFail &operator=(const TScopeFail &) = delete;

private:
    F fUndo;
    int fExceptions;
};
