#pragma once

#include "app/service/money.h"
#include "app/service/records/change_log_records.h"
#include "app/service/records/record_json.h"
#include "app/service/records/trade_records.h"
#include "app/service/records/verification_records.h"
#include "app/service/records/wallet_account_records.h"

// The wallet's records as the transaction and order operations return them, one header per family; the
// top-up and withdraw orders are app/service/records/top_up_members.h.
