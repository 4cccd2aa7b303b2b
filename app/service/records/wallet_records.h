#pragma once

// Every record of the wallet: the balance and its notices, trades, verification, the change log and the club
// top-up and withdraw records.
#include "app/service/records/change_log_records.h"
#include "app/service/records/top_up_members.h"
#include "app/service/records/trade_records.h"
#include "app/service/records/verification_records.h"
#include "app/service/records/wallet_account_records.h"
