#pragma once

namespace app {

// Installs the collection of a transfer as the chat's transfer-card tap
// (MessageActionServices::showTransferCollection): the collection's controller registered when missing, the
// chat area's pane moved to the collection, and the card's order loaded.
void installTransferCollection();

} // namespace app
