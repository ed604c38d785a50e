// korivano-setup: supplies the installation's initial passwords of the owner and
// the cashier. Only their salted hashes are written, to the user's configuration
// folder, where KORIVANO reads them to create the two accounts at first start.
//
// On a terminal it asks each password twice without echo. Without a terminal
// (an installer, a script) it draws two random passwords and prints them once.
// --help, and any option it does not know, print the usage and change nothing.

#include "core/Accounts.h"
#include "core/InitialPasswords.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <ostream>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <termios.h>
#include <unistd.h>
#endif

using namespace korivano;

namespace {

void setEcho(bool on) {
#ifdef _WIN32
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(in, &mode);
    SetConsoleMode(in, on ? (mode | ENABLE_ECHO_INPUT) : (mode & ~ENABLE_ECHO_INPUT));
#else
    termios t{};
    if (tcgetattr(STDIN_FILENO, &t) != 0)
        return;
    if (on)
        t.c_lflag |= ECHO;
    else
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
#endif
}

std::optional<QString> readSecret(const QString& prompt) {
    std::cout << prompt.toStdString() << std::flush;
    setEcho(false);
    std::string line;
    const bool ok = static_cast<bool>(std::getline(std::cin, line));
    setEcho(true);
    std::cout << std::endl;
    if (!ok)
        return std::nullopt;
    return QString::fromStdString(line);
}

std::optional<QString> askPassword(const QString& roleName) {
    for (;;) {
        auto first = readSecret(
            QStringLiteral("Mot de passe initial du compte %1 (8 caractères minimum) : ").arg(roleName));
        if (!first)
            return std::nullopt;
        if (first->toUcs4().size() < 8) {
            std::cout << "Le mot de passe doit contenir au moins 8 caractères." << std::endl;
            continue;
        }
        auto second = readSecret(QStringLiteral("Confirmez le mot de passe du compte %1 : ").arg(roleName));
        if (!second)
            return std::nullopt;
        if (*first == *second)
            return first;
        std::cout << "Les deux mots de passe ne correspondent pas. Recommencez." << std::endl;
    }
}

QString randomPassword() {
    // No look-alike characters: the password is read from a screen and typed once.
    static const QString alphabet =
        QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString out;
    for (int i = 0; i < 14; ++i)
        out += alphabet.at(static_cast<int>(QRandomGenerator::system()->bounded(alphabet.size())));
    return out;
}

void printUsage(std::ostream& out) {
    out << "Utilisation : korivano-setup [--force]\n"
           "\n"
           "Fournit les mots de passe initiaux des comptes Propriétaire (admin) et Caissier (caissier)\n"
           "de KORIVANO. Seules leurs empreintes salées sont enregistrées, dans le dossier de\n"
           "configuration de l’utilisateur (initial-accounts.json).\n"
           "Sur un terminal, chaque mot de passe est demandé deux fois ; sans terminal, deux mots\n"
           "de passe aléatoires sont tirés et affichés une seule fois.\n"
           "\n"
           "Options :\n"
           "  --force   remplace des mots de passe initiaux déjà fournis (ils ne servent qu’aux\n"
           "            comptes qui n’existent pas encore)\n"
           "  --help    affiche cette aide sans rien modifier\n"
        << std::flush;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The same names as the application, so both find the same configuration folder.
    QCoreApplication::setApplicationName(QStringLiteral("KORIVANO"));
    QCoreApplication::setOrganizationName(QStringLiteral("KORIVANO"));

    // Every argument is read before anything is touched: asking for help, or a
    // mistyped option, must never write passwords nor even create the folder.
    bool force = false;
    const QStringList arguments = app.arguments().mid(1);
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--force")) {
            force = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            printUsage(std::cout);
            return 0;
        } else {
            std::cerr << "Option inconnue : " << argument.toStdString() << "\n\n";
            printUsage(std::cerr);
            return 2;
        }
    }

    const QString path = initialPasswords::defaultPath();
    if (QFileInfo::exists(path) && !force) {
        std::cout << "Les mots de passe initiaux sont déjà fournis (" << path.toStdString()
                  << "). Relancez avec --force pour les remplacer." << std::endl;
        return 0;
    }

    QString owner;
    QString cashier;
    const bool interactive = isatty(fileno(stdin)) && isatty(fileno(stdout));
    if (interactive) {
        auto o = askPassword(QStringLiteral("Propriétaire (admin)"));
        auto c = o ? askPassword(QStringLiteral("Caissier (caissier)")) : std::nullopt;
        if (!o || !c) {
            std::cerr << "Saisie interrompue : aucun fichier écrit." << std::endl;
            return 2;
        }
        owner = *o;
        cashier = *c;
    } else {
        owner = randomPassword();
        cashier = randomPassword();
    }

    QString error;
    if (!initialPasswords::write(path, InitialPasswords::fromPasswords(owner, cashier), &error)) {
        std::cerr << "Impossible d’écrire " << path.toStdString() << " : " << error.toStdString()
                  << std::endl;
        return 1;
    }
    std::cout << "Mots de passe initiaux enregistrés (sous forme protégée) dans " << path.toStdString() << "."
              << std::endl;
    if (!interactive) {
        // Shown this once only: the file keeps nothing but salted hashes.
        std::cout << "Notez-les maintenant, ils ne seront plus affichés :" << std::endl
                  << "  Propriétaire (admin) : " << owner.toStdString() << std::endl
                  << "  Caissier (caissier) : " << cashier.toStdString() << std::endl;
    }
    std::cout << "Chaque compte devra les remplacer à sa première connexion." << std::endl;
    return 0;
}
