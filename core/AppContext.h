#pragma once

namespace korivano {

class Accounts;
class Clock;
class DialogService;
class HostServices;
class Store;

// What every screen is given: the store, the message dialogs, the host, the
// clock and the accounts (whose currentUser() is the logged-in user). The
// application wires the real ones; tests hand in fakes.
struct AppContext {
    Store& store;
    DialogService& dialogs;
    HostServices& host;
    const Clock& clock;
    Accounts& accounts;
};

} // namespace korivano
