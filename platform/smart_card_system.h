#pragma once
// The per-system part of the smart-card service, for platform/smart_card.cpp alone: the system's PC/SC
// declarations, the calls whose names differ (Windows' "A" functions), the text form of reader names and
// the system's texts of result codes. The service itself is written once over it.

#ifdef _WIN32
#include "platform/windows/smart_card_system.h"
#else
#include "platform/linux/smart_card_system.h"
#endif
