#pragma once

#include "platform/ssh/SshError.h"
#include "platform/ssh/SshTexts.h"

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <type_traits>
#include <utility>

// What the file browser's asynchronous steps share.
//
// A browser may be deleted while its work is under way (the pane retires a left browser and lets
// its work finish, but whoever deletes it outright, or the program's end, does not wait), and
// Qt 6.4 asserts, or in a release build drops the continuation unfinished, when the context object
// of a continuation is gone by the time its future finishes. So continuations run in the
// application's context and do nothing once their owner is gone; the owner's connections are its
// children and are aborted with it.
class SftpAsync {
public:
    static QObject* context() { return QCoreApplication::instance(); }

    // `fn` as a continuation that runs only while `owner` lives. Once it is gone, a continuation
    // that returns nothing does nothing; one that returns a value fails as cancelled.
    template <typename F> static auto whileAlive(QObject* owner, F fn)
    {
        return Signature<F>::guard(QPointer<QObject>(owner), std::move(fn));
    }

    static QFuture<void> ready()
    {
        QPromise<void> promise;
        promise.start();
        promise.finish();
        return promise.future();
    }

    static QFuture<void> failed(const SshError& error)
    {
        QPromise<void> promise;
        promise.start();
        promise.setException(error);
        promise.finish();
        return promise.future();
    }

private:
    template <typename F> struct Signature : Signature<decltype(&F::operator())> {
    };
    template <typename C, typename R, typename... A> struct Signature<R (C::*)(A...) const> {
        template <typename Fn> static auto guard(QPointer<QObject> owner, Fn fn)
        {
            return [owner, fn = std::move(fn)](A... args) -> R {
                if (!owner) {
                    if constexpr (std::is_void_v<R>)
                        return;
                    else
                        throw SshError(SshTexts::cancelled(), SshError::Kind::Cancelled);
                }
                return fn(std::forward<A>(args)...);
            };
        }
    };
};
