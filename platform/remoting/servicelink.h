#pragma once
// How a worker reaches the service: a channel, its message and the service
// interface kept on them, plus the host and access code of one request taken
// in the main thread when the worker starts. The worker reads nothing else,
// so a window or setting that changes while it runs cannot reach into it.
#include "channel.h"
#include "service0.h"

#include <QString>

#include <memory>

namespace flotar::remoting {

// Shared by the window that owns it and a running worker, so it outlives
// whichever of the two goes first.
struct ServiceLink
{
    explicit ServiceLink(std::shared_ptr<TcpChannel> ch, bool compress = true)
        : channel(std::move(ch)), message(compress)
    {
    }
    ServiceLink(const ServiceLink &) = delete;
    ServiceLink &operator=(const ServiceLink &) = delete;

    std::shared_ptr<TcpChannel> channel;
    BinMessage message;
    IService0Ptr service; // made by the first call, then kept
};

// One request's way to the service.
struct ServiceCall
{
    std::shared_ptr<ServiceLink> link;
    QString host;
    QString accessCode;

    // Main thread, at start: makes the link's interface on first use, so a
    // worker never writes the shared link.
    static ServiceCall prepare(std::shared_ptr<ServiceLink> link, QString host, QString accessCode);

    // Worker: the kept interface with its channel pointed at this call's host.
    IService0 &service() const;
};

} // namespace flotar::remoting
