// pendrake --check: one manual check pass without a window; prints the balloon's lines.
#include "app/check_pass.h"
#include "app/command_modes.h"
#include "app/startup.h"

#include <QTextStream>

int runCheckCommand(const CommandLine& line) {
    const auto settings = openSettingsStore(line.dataDir);
    LanguageCatalogue catalogue;
    catalogue.load(settings->programFolder(), settings->languageIndex());
    const SystemClock clock;
    PlatformInternetConnection internet;
    CheckState state = CheckState::atStartUp(*settings, clock);
    const auto balloon = CheckPass(*settings, catalogue, clock, internet).run(state, CheckKind::Manual);
    if (balloon && !balloon->text.isEmpty()) {
        QString text = balloon->text;
        QTextStream(stdout) << text.replace(u'\r', u'\n') << '\n';
    }
    return 0;
}
