#include "platform/LazyLibrary.h"

#include <QDebug>

#include <dlfcn.h>

namespace platform {

void LazyLibrary::open()
{
    std::call_once(mOpened, [this] {
        mHandle = ::dlopen(mSoname, RTLD_NOW | RTLD_LOCAL);
        if (!mHandle) {
            const char *why = ::dlerror();
            mProblem = QStringLiteral("the library %1 could not be loaded: %2")
                           .arg(QString::fromLocal8Bit(mSoname), QString::fromLocal8Bit(why ? why : "unknown reason"));
            qWarning().noquote() << mProblem;
        }
    });
}

QString LazyLibrary::problem()
{
    open();
    return mProblem;
}

void *LazyLibrary::address(const char *name)
{
    open();
    if (!mHandle)
        return nullptr;
    // Looked up in the library and what it loads, never in the program,
    // whose function of the same name is the one forwarding here.
    void *found = ::dlsym(mHandle, name);
    if (!found)
        qWarning().noquote() << QStringLiteral("the library %1 has no function %2")
                                    .arg(QString::fromLocal8Bit(mSoname), QString::fromLatin1(name));
    return found;
}

} // namespace platform
