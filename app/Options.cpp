/*
 * Turns argv into an Options value in three stages. Each option is first bound to a field or a
 * local, then parseCommandLine fills them, and last come the checks and derived fields that need
 * the parsed values. A run that must not start gives nullopt with `exitCode` set, and bad use has
 * its message printed before the return.
 */
#include "app/Options.h"

#include "app/ParseCommandLine.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>

namespace app {

std::optional<Options> parseOptions(int argc, char** argv, int& exitCode) {
    Options o;
    // The parser keeps references to the fields of `o` and to the locals below, so they must all
    // outlive the parse. A field whose option is not given keeps its default from Options.
    CLI::App cli{
        "wheelie: a motorbike game built around the wheelie.\n"
        "Without --headless it opens a window; with it, it runs the same game without one."};
    cli.add_flag("--headless", o.headless, "run without a window, audio device or real time");
    cli.add_option("--scene", o.scene, "scene name (\"GamePlay\") or path to a .scene.json file");
    // Taken as text so that the range check after the parse sees exactly what was typed.
    std::string frames;
    cli.add_option("--frames", frames, "stop after this many frames (0 to " + std::to_string(kMaxFrames) + ")");
    // The option pointers kept here and below are asked after the parse whether they were given,
    // which the value alone cannot tell: --fps 60 leaves o.fps at its default.
    auto* fps = cli.add_option("--fps", o.fps,
                               "fixed frame time of 1/FPS s: a headless run's (default 60), or a windowed run's when "
                               "given (its game time then follows frames, not the clock, as a script counts them)")
                    ->check(CLI::Range(1, 1000));
    cli.add_option("--data-dir", o.dataDir, "folder of the saved progress (default $XDG_DATA_HOME/wheelie)");
    cli.add_option("--assets", o.assetDir, "folder of the game's data (scenes, templates, sounds, textures)");
    // ExistingFile is tested during the parse, so a wrong script path ends the run before anything
    // opens; the contents are not looked at here.
    cli.add_option("--input", o.inputScript, "JSON script of timed input actions")->check(CLI::ExistingFile);
    cli.add_option("--store-set", o.storeSets,
                   "KEY=VALUE written to the store before the first frame (5 int, 5.0 float, \"text\" string)");
    cli.add_option("--constant", o.constants,
                   "Class.field=VALUE set before the first frame (GameConstant.Bikeselection=1)");
    cli.add_option("--watch", o.watches,
                   "value recorded every frame: OBJECT:Component.field[.member], Class.field, time.scale, time.frame, "
                   "audio.paused, scene.name");
    cli.add_option("--trace", o.trace, "CSV file of the watched values, one row per frame");
    cli.add_option("--report", o.report, "JSON report written at the end of the run");
    cli.add_option("--screenshot", o.screenshot, "PNG of the last frame (windowed runs)");
    cli.add_option("--record", o.record,
                   "write a replay of this run (its input, frame times, scene, selections and store)");
    cli.add_option("--replay", o.replay,
                   "play a replay written by --record instead of live input (windowed or headless)")
        ->check(CLI::ExistingFile);
    cli.add_option("--config-dir", o.configDir,
                   "folder of the window settings and key bindings (default $XDG_CONFIG_HOME/wheelie)");
    // Replay::parse accepts the same 64 to 16384 pixels for width and height. Widening the range
    // only here would let a run record a screen size that cannot be loaded again.
    auto* width = cli.add_option("--width", o.width, "screen width in pixels (windowed: for this run only)")
                      ->check(CLI::Range(64, 16384));
    auto* height = cli.add_option("--height", o.height, "screen height in pixels (windowed: for this run only)")
                       ->check(CLI::Range(64, 16384));
    // The flag is the negative of the field, so it lands in a local and o.vsync is set from it
    // after the parse.
    bool noVsync = false;
    auto* vsync =
        cli.add_flag("--no-vsync", noVsync, "do not wait for the display and cap no frames (frame-rate measurements)");
    cli.add_option("--max-fps", o.maxFps,
                   "cap a windowed run at this many frames per second (default: the display's refresh rate, 60 if "
                   "unknown, whenever vsync is asked for but not honoured)")
        ->check(CLI::Range(1, 1000));
    auto* fullscreen =
        cli.add_flag("--fullscreen", o.fullscreen, "start in fullscreen (F11 toggles; for this run only)");
    cli.add_flag("--quiet", o.quiet, "do not echo the log");
    cli.add_option("--leaderboard", o.leaderboard,
                   "leaderboard server (http:// or https://) for this run, \"off\" for none (default: leaderboard.json "
                   "in the config folder; headless runs use a server only when given)");
    cli.add_option("--player", o.player,
                   "name on the leaderboards for this run (1 to 24 letters, digits, spaces, - _ .)");
    cli.add_option("--ghost-out", o.ghostOut,
                   "with --replay: write the ghost of the level ridden (as the game draws ghosts)");
    // An empty value is never meant: "--frames ''" would otherwise ride for ever and
    // "--data-dir ''" use the player's own folder.
    const CLI::Validator nonEmpty(
        [](std::string& v) { return v.empty() ? std::string("an empty value") : std::string(); }, "", "NONEMPTY");
    // Must stay below the last option added, or later ones would miss the check. Flags have type
    // size 0 and take no value, so they are left out. For the validator, an empty result means the
    // value passes.
    for (CLI::Option* opt : cli.get_options())
        if (opt->get_type_size() != 0 && opt->get_name() != "--help") opt->check(nonEmpty);
    if (!parseCommandLine(cli, argc, argv, "wheelie", exitCode)) return std::nullopt;
    // Empty text stands for an option that was not given, as the validator refuses an empty value;
    // o.frames then stays unset.
    if (!frames.empty()) {
        // Parsed here: the option library takes 99999999999999999999 without complaint.
        long long n = -1;
        const auto [end, ec] = std::from_chars(frames.data(), frames.data() + frames.size(), n);
        // from_chars stops at the first character it cannot use, so `end` must reach the end of
        // the text: 12x stops at the x and is refused. A number too big for long long sets `ec`,
        // and -5 parses but fails the range.
        if (ec != std::errc() || end != frames.data() + frames.size() || n < 0 || n > kMaxFrames) {
            std::fprintf(
                stderr,
                "wheelie: --frames %s: expected a whole number from 0 to %lld\n(run with --help for the options)\n",
                frames.c_str(), kMaxFrames);
            exitCode = 2;
            return std::nullopt;
        }
        o.frames = n;
    }
    // Tested after the parse because it concerns two options, which may come in either order.
    if (o.headless && !o.screenshot.empty()) {
        std::fprintf(stderr,
                     "wheelie: --screenshot %s: a headless run draws no frames, so it cannot write one\n"
                     "(run with --help for the options)\n",
                     o.screenshot.string().c_str());
        exitCode = 2;
        return std::nullopt;
    }
    o.vsync = !noVsync;
    // count() is how often the option appeared, so --width 1280 counts as given although it equals
    // the default. It means something only once the parse is done.
    o.widthGiven = width->count() > 0;
    o.heightGiven = height->count() > 0;
    o.vsyncGiven = vsync->count() > 0;
    o.fullscreenGiven = fullscreen->count() > 0;
    o.fpsGiven = fps->count() > 0;
    return o;
}

}  // namespace app
