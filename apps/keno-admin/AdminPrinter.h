#pragma once

#include "engine/Json.h"

#include <string>

// Operator-facing text for each admin reply. Every printer tolerates missing fields: an older or
// newer server still gets a readable line rather than a crash.
namespace AdminPrinter {

void broadcastSent(const engine::Json& reply);
void versionRules(const engine::Json& reply);
void challengesPublished(const engine::Json& reply);
void challengeSets(const engine::Json& reply);
void inbox(const engine::Json& reply);
void profile(const engine::Json& reply);
void profilePushed(const engine::Json& reply);
void purchases(const engine::Json& reply);
void refunded(const engine::Json& reply);
void analytics(const engine::Json& reply);

// "2024-05-01 12:00:03 UTC"; "-" for 0.
std::string utcTime(long long unixMs);

}  // namespace AdminPrinter
