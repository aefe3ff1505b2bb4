/*
 * Declares one function per group of routes, each of which registers its endpoints on a Router
 * against the shared ServiceState. Also declares the 401 answer that the signed-in endpoints
 * share.
 */
#pragma once

#include "router.h"
#include "service_state.h"

namespace talvoren::service
{
void addCatalogueRoutes (Router& router, ServiceState& state);
void addAccountRoutes (Router& router, ServiceState& state);
void addCommerceRoutes (Router& router, ServiceState& state);
void addPluginRoutes (Router& router, ServiceState& state);
void addMediaRoutes (Router& router, ServiceState& state);
void addPageRoutes (Router& router, ServiceState& state);
void addTestControlRoutes (Router& router, ServiceState& state);

// The 401 answer for a request without a usable token.
Answer notAuthenticated (const RequestInfo& request);
} // namespace talvoren::service
