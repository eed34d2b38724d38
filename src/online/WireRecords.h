#pragma once

#include "wire/AccountUpdateContext.h"
#include "wire/Broadcast.h"
#include "wire/BroadcastAttachment.h"
#include "wire/BroadcastMessageResponse.h"
#include "wire/ContentMessageResponse.h"
#include "wire/JsonVersionCheckAction.h"
#include "wire/MessageResponse.h"
#include "wire/PlayerMessageResponse.h"
#include "wire/PurchaseContext.h"
#include "wire/SupportMessageContext.h"
#include "wire/TimedChallengeMessageResponse.h"
#include "wire/VersionCheckAction.h"
#include "wire/VersionCheckMessageResponse.h"

// The game's names for the records it exchanges with the server; the records themselves are shared
// with the server in wire/.
using AccountUpdateContext = wire::AccountUpdateContext;
using Broadcast = wire::Broadcast;
using BroadcastAttachment = wire::BroadcastAttachment;
using BroadcastMessageResponse = wire::BroadcastMessageResponse;
using ContentMessageResponse = wire::ContentMessageResponse;
using JsonVersionCheckAction = wire::JsonVersionCheckAction;
using MessageResponse = wire::MessageResponse;
using PlayerMessageResponse = wire::PlayerMessageResponse;
using PurchaseContext = wire::PurchaseContext;
using SupportMessageContext = wire::SupportMessageContext;
using TimedChallengeMessageResponse = wire::TimedChallengeMessageResponse;
using VersionCheckAction = wire::VersionCheckAction;
using VersionCheckMessageResponse = wire::VersionCheckMessageResponse;
