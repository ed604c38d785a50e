#pragma once

namespace korivano {

class SalesHistory;

// "Supprimer sélection" of a sales history: asks first, deletes the ticked
// sales in one write and says so, or says that none is ticked.
void deleteTickedSales(SalesHistory& history);

} // namespace korivano
