// The whole journey through the real application: started in this process
// under a real X server with its own HOME, driven only through its widgets
// from a script thread, from the start-up window to the quit.
#include "JourneyDriver.h"
#include "TestSupport.h"


#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using Step = std::function<void(journey::Driver&, journey::JourneyState&)>;

struct NamedStep {
    const char* name;
    Step run;
};

// ZIDO_JOURNEY_STEPS (a comma list of step names) runs only those, for work
// on one step; unset, the whole journey runs.
bool wanted(const char* name)
{
    const QString only = qEnvironmentVariable("ZIDO_JOURNEY_STEPS");
    return only.isEmpty() || only.split(',', Qt::SkipEmptyParts).contains(QString::fromLatin1(name));
}

} // namespace

TEST(Journey, PhotosAndMusicInAVideoFileAndADvdOut)
{
    using namespace journey;
    JourneyState state;
    state.root = QString::fromStdString(zido::test::makeTempFolder("journey"));
    // The DVD step burns into this file through the burner's pseudo drive;
    // the burner scans its drives when the application starts.
    qputenv("ZIDORAZI_BURN_EXTRA_DRIVES", ("stdio:" + state.root + "/burnt-disc.iso").toLocal8Bit());
    const bool devProject = qEnvironmentVariable("ZIDO_JOURNEY_DEV_PROJECT") == QLatin1String("1");

    const std::vector<NamedStep> steps = {
        {"media", [](Driver&, JourneyState& s) { makeJourneyMedia(s); }},
        {"start", startAndCreateProject},
        {"import", importThroughExplorer},
        {"storyboard", buildStoryboard},
        {"edit", editPhotoAndMusic},
        {"preview", previewPlayAndSeek},
        {"reopen", saveCloseAndReopen},
        {"export", exportVideoFiles},
        {"dvd", authorDvd},
        {"quit", quitWithSaveQuestion},
    };

    // Before the application starts: it reads the resource library at start.
    if (devProject && !writeDevProject(state))
        ADD_FAILURE() << "the development project could not be written";

    Driver driver;
    const int result = runJourney(driver, [&] {
        for (const NamedStep& step : steps) {
            if (::testing::Test::HasFailure())
                break;
            const QString name = QString::fromLatin1(step.name);
            if (devProject && (name == "media" || name == "import" || name == "storyboard" || name == "edit"))
                continue;
            if (!wanted(step.name))
                continue;
            SCOPED_TRACE(step.name);
            step.run(driver, state);
            if (::testing::Test::HasFailure())
                ADD_FAILURE() << "the journey stopped in step \"" << step.name << "\"; windows:\n"
                              << driver.describeWindows().toStdString();
        }
        // A journey cut short (a failure, or only some steps run) ends the
        // application itself; a whole one has quit it in its last step.
        return ::testing::Test::HasFailure() ? 3 : 0;
    });
    EXPECT_EQ(result, 0);
}
