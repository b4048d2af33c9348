/*
 * Turns each instance request into its channel word and back by searching one shared table, so
 * both directions always agree.
 */
#include "app/instance_request.h"

#include <utility>

namespace {
const std::pair<InstanceRequest, const char*> Names[] = {
    {InstanceRequest::ShowReader, "reader"},   {InstanceRequest::ShowMailboxes, "mailboxes"},
    {InstanceRequest::ShowOptions, "options"}, {InstanceRequest::ShowAbout, "about"},
    {InstanceRequest::CheckNow, "check-now"},
};
}  // namespace

QString requestName(InstanceRequest request) {
    for (const auto& [known, name] : Names)
        if (known == request) return QLatin1String(name);
    return {};
}

std::optional<InstanceRequest> requestNamed(const QString& name) {
    for (const auto& [request, known] : Names)
        if (name == QLatin1String(known)) return request;
    // Matching is exact and case-sensitive, so "Reader" finds no request.
    return std::nullopt;
}
