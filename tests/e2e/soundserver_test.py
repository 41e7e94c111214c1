"""The game with a sound server that stops answering: a PulseAudio of the test's own, stopped with
SIGSTOP before the program starts and again in the middle of the game. A stopped server holds
every call of its clients for 30 s; the game must not wait for it: each verdict comes at once,
the next question too, and closing the window ends the program. Once the server runs again, the
next answer's cue is heard whole, recorded from the server's null sink."""

import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

import contarella_e2e as e2e
from contarella_e2e import Failure, check, check_equal, log, right_verdict, wait_for, \
    wrong_verdict

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "audio"))
import recording  # noqa: E402

NAME = "Dario"
# Far below the 30 s that a call waiting for the stopped server takes, and still generous for
# the accessibility bus of a loaded machine.
PROMPTLY = 5.0


class SoundServer:
    """PulseAudio with the null sink "probe" as default sink, reachable only by our clients."""

    def __init__(self, session):
        self.folder = session.root / "sound"
        self.folder.mkdir()
        self.socket = self.folder / "native"
        self.env = dict(session.program_env)
        client_conf = self.folder / "client.conf"
        client_conf.write_text(f"default-server = unix:{self.socket}\nautospawn = no\n"
                               "auto-connect-localhost = no\nauto-connect-display = no\n")
        self.env["PULSE_CLIENTCONFIG"] = str(client_conf)
        # The plain null sink's monitor loses audio around stream start and stop.
        (self.folder / "probe.pa").write_text(
            f"load-module module-native-protocol-unix socket={self.socket} auth-anonymous=1\n"
            "load-module module-null-sink sink_name=probe norewinds=1 rate=44100 channels=2\n"
            "set-default-sink probe\n")
        self.log = open(session.artifacts / "pulseaudio.log", "w")
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "-F", str(self.folder / "probe.pa"), "--exit-idle-time=-1",
             "--daemonize=no", "--use-pid-file=no"], env=self.env, stdin=subprocess.DEVNULL,
            stdout=self.log, stderr=self.log, start_new_session=True)
        self.recorder = None

        def answers():
            if self.process.poll() is not None:
                raise Failure("pulseaudio ended at start; see pulseaudio.log")
            return subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0
        wait_for("the sound server to answer", answers, timeout=10)
        log(f"sound server up (pid {self.process.pid})")

    def freeze(self):
        self.process.send_signal(signal.SIGSTOP)
        log("sound server stopped (SIGSTOP)")

    def thaw(self):
        self.process.send_signal(signal.SIGCONT)
        log("sound server runs again (SIGCONT)")

    def start_recording(self, path):
        self.recording_path = path
        self.recorder = subprocess.Popen(
            ["parec", "-d", "probe.monitor", "--format=s16le", "--rate=44100", "--channels=1",
             "--latency-msec=10"], env=self.env, stdin=subprocess.DEVNULL,
            stdout=open(path, "wb"), stderr=self.log)
        wait_for("parec to record", lambda: subprocess.run(
            ["pactl", "list", "short", "source-outputs"], env=self.env, text=True,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.strip(), timeout=10)
        time.sleep(0.3)

    def stop_recording(self):
        time.sleep(0.3)  # the sink's latency: the end of the cue is still on its way
        self.recorder.terminate()
        self.recorder.wait(timeout=10)
        self.recorder = None
        return recording.read_raw(self.recording_path)

    def close(self):
        if self.recorder is not None:
            self.recorder.kill()
            self.recorder.wait()
        if self.process.poll() is None:
            # A stopped server takes the signal only once it runs again.
            self.process.terminate()
            self.process.send_signal(signal.SIGCONT)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def test(session):
    for tool in ("pulseaudio", "pactl", "parec"):
        check(shutil.which(tool), f"{tool} is missing (packages pulseaudio, pulseaudio-utils)")
    server = SoundServer(session)
    try:
        play(session, server)
    finally:
        server.close()


def play(session, server):
    session.program_env = server.env
    cues = Path(session.program).parent / "suoni"

    # Stopped before the program starts: the game sets up its sound once the window is up, and
    # that set-up is then what waits for the server.
    server.freeze()
    game = session.start_game()
    game.give_name(NAME)
    game.close_greeting(NAME)
    game.main_frame()
    product = game.read_question(timeout=PROMPTLY)
    game.answer(product, timeout=PROMPTLY)
    game.expect_verdict(right_verdict(NAME), (1, 0, 1), timeout=PROMPTLY)
    product = game.next_question(timeout=PROMPTLY)
    game.answer(product + 1, timeout=PROMPTLY)
    game.expect_verdict(wrong_verdict(product), (1, 1, 2), timeout=PROMPTLY)

    # Running again, and the cues asked for meanwhile are over: the next cue is heard whole.
    server.thaw()
    time.sleep(2)
    product = game.next_question(timeout=PROMPTLY)
    server.start_recording(session.artifacts / "thawed.raw")
    game.answer(product, timeout=PROMPTLY)
    game.expect_verdict(right_verdict(NAME), (2, 1, 3), timeout=PROMPTLY)
    time.sleep(1)
    check_whole(server.stop_recording(), cues / "Esatto.wav")

    # Stopped in the middle of the game, with the sound long set up: still no wait.
    server.freeze()
    product = game.next_question(timeout=PROMPTLY)
    game.answer(product + 2, timeout=PROMPTLY)
    game.expect_verdict(wrong_verdict(product), (2, 2, 4), timeout=PROMPTLY)
    product = game.next_question(timeout=PROMPTLY)
    game.answer(product, timeout=PROMPTLY)
    game.expect_verdict(right_verdict(NAME), (3, 2, 5), timeout=PROMPTLY)

    # The window manager's close command ends the program, the stopped server notwithstanding.
    window_id = game.x_window(e2e.MAIN_TITLE)
    game.activate(window_id)
    session.key("alt+F4")
    check_equal(game.wait_exit(timeout=PROMPTLY), 0, "exit status after closing the window")


def check_whole(samples, cue):
    """One sound, as long as the cue's file (within 30 ms)."""
    wave, rate = recording.read_wave(str(cue))
    cue_ms = len(wave) * 1000 / rate
    runs = recording.segments(samples)
    log(f"recorded {len(samples) * 1000 // recording.RATE} ms; sounds (window, windows): {runs}")
    check(len(runs) == 1, f"expected one sound of {cue.name}, heard {len(runs)}: {runs}")
    first, count = runs[0]
    window = recording.WINDOW
    heard = recording.span_ms(samples, max(0, (first - 1) * window), (first + count + 1) * window)
    check(abs(heard - cue_ms) <= 30, f"{cue.name} of {cue_ms:.1f} ms was heard for {heard:.1f} ms")


if __name__ == "__main__":
    e2e.main(test)
