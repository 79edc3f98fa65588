/*
 * Creates a link's service interface once and, for each call, points the link's shared channel at
 * that call's host before handing it out.
 */
#include "servicelink.h"

namespace flotar::remoting {

ServiceCall ServiceCall::prepare(std::shared_ptr<ServiceLink> link, QString host, QString accessCode)
{
    if (!link->service)
        link->service = CoService0::Create(link->message, *link->channel);
    return ServiceCall{std::move(link), std::move(host), std::move(accessCode)};
}

IService0 &ServiceCall::service() const
{
    link->channel->setHost(host);
    return *link->service;
}

} // namespace flotar::remoting
