#pragma once

#include <QDateTime>

namespace korivano {

class Store;

// Creates the default settings record, the seven default service items and the
// cyber pricing record, each only when its table is empty. startedAt is the
// moment the application started (the service items' createdAt); now stamps the
// pricing record.
void seedDefaults(Store& store, const QDateTime& startedAt, const QDateTime& now);

} // namespace korivano
