#pragma once
// Every record of the wire in one include: the envelope and all `data` records.

#include "client/net/wire/activity_records.h"
#include "client/net/wire/answer_records.h"
#include "client/net/wire/config_bean.h"
#include "client/net/wire/login_records.h"
#include "client/net/wire/player_records.h"
#include "client/net/wire/server_bean.h"
