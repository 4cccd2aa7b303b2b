#pragma once

// The trading pages' records: the fee configuration and payment channels, and the customer-service agents.
#include "app/service/records/customer_service_records.h"
#include "app/service/records/wallet_account_records.h"

namespace app {

// The agent entry under the name the trading pages knew it by.
using CustomerServiceAgent = customer_service::ListElement;

} // namespace app
