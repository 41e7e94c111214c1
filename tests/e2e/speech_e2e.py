"""What a player is told and actually hears: the Orca screen reader speaking into its debug log,
and a speech-dispatcher of the test's own, speaking Italian with
espeak-ng into a PulseAudio null sink of the test's own, and a reader of its log that tells
which words were played, when each began, and whether a message was played to its end or cut.

The speech server has its own configuration folder and its own module folder (only espeak-ng),
listens on a socket in the test's private runtime folder and is reached through
SPEECHD_ADDRESS: a screen reader must never spawn one of its own, which hangs without a desktop.
At log level 5 the server logs each message as it is sent to the synthesiser, and each index
mark as its audio is played: Orca puts a mark before every word, so the marks say which words
were heard and when; "__spd_end" says a message was played whole, "__spd_stopped" that it was
cut."""

import html
import json
import re
import shutil
import subprocess
import time
from dataclasses import dataclass, field
from pathlib import Path

import contarella_e2e as e2e
from contarella_e2e import Failure, log, wait_for

MODULE = Path("/usr/lib/speech-dispatcher-modules/sd_espeak-ng")
SYSTEM_CONFIG = Path("/etc/speech-dispatcher")

LINE_START = re.compile(r"^\[\w{3} (\w{3} +\d+ \d\d:\d\d:\d\d \d{4}) : (\d+)\] speechd: ?(.*)$")
SENT = re.compile(r"^\s*Command sent to output module: \|(<speak>.*)$")
MARK = re.compile(r"^\s*INDEX MARK: (\S+)$")
WORD_MARK = re.compile(r'<mark name="([^"]*)"/>')
ORCA_LAUNCHER = Path(__file__).resolve().parent / "orca_launcher.py"
# The text in quotes, then the voice it is said in; the text itself may hold quotes.
UTTERANCE = re.compile(
    r"^(\d\d):(\d\d):(\d\d(?:\.\d+)?) - SPEECH OUTPUT: '(.*)'(?:(?: voice=\S+)? ?\{.*\})?$")
TIME_LEFT = re.compile(r"Tempo restante (?:(\d+) minut[oi])?(?: e )?(?:(\d+) second[oi])?\.?$")


@dataclass
class Word:
    text: str
    at: float  # seconds since the epoch, when its audio began to play
    index: int  # its place among the message's words


@dataclass
class Message:
    """One message as the synthesiser got it, and what of it was played."""
    text: str  # the words as sent, one blank between them
    words: list = field(default_factory=list)  # the words in order, as sent
    played: list = field(default_factory=list)  # Word for each word whose audio began
    whole: bool = False  # played to its end
    cut: bool = False  # stopped before its end
    began: float = None
    ended: float = None
    marked: bool = True  # Orca's, with a mark before each word; the game's own have none

    @property
    def heard(self):
        """The words that began to play, one blank between them."""
        return " ".join(word.text for word in self.played)

    def word_at(self, text):
        """When the first played word that contains text began, or None."""
        for word in self.played:
            if text in word.text:
                return word.at
        return None

    def word_at_index(self, index):
        """When the word at that place began to play, or None."""
        for word in self.played:
            if word.index == index:
                return word.at
        return None

    def __repr__(self):
        state = "whole" if self.whole else "cut" if self.cut else "playing"
        return f"<{self.text!r} {state}: {self.heard!r}>"


def _words_of(ssml):
    """The words of a message that Orca marked, in order: the text after each mark, with the
    marks' names. A message the game sent as plain text has no word marks; the server marks the
    end of each of its sentences itself (__spd_0, __spd_1...): its words come with those marks'
    names and, for each, the place of the last word of the sentence it ends."""
    body = ssml.removeprefix("<speak>")
    body = body[:body.rfind("</speak>")] if "</speak>" in body else body
    parts = WORD_MARK.split(body)
    if all(name.startswith("__spd_") for name in parts[1::2]):
        words, ends = [], {}
        for index in range(0, len(parts), 2):
            words += html.unescape(re.sub(r"<[^>]*>", "", parts[index])).split()
            if index + 1 < len(parts):
                ends[parts[index + 1]] = len(words) - 1
        return [], words, ends
    # parts: text before the first mark, then name, text, name, text...
    words = []
    names = []
    for index in range(1, len(parts), 2):
        names.append(parts[index])
        words.append(html.unescape(re.sub(r"<[^>]*>", "", parts[index + 1])).strip())
    return names, words, {}


class LogReader:
    """Follows the server's log as it grows: every message sent to the synthesiser, in order,
    with what of it was played so far."""

    def __init__(self, path):
        self.path = Path(path)
        self.messages = []
        self._offset = 0
        self._rest = b""
        self._current = None
        self._names = []
        self._sentence_ends = {}

    def update(self):
        try:
            with open(self.path, "rb") as log_file:
                log_file.seek(self._offset)
                chunk = log_file.read()
        except FileNotFoundError:
            return self.messages
        self._offset += len(chunk)
        lines = (self._rest + chunk).split(b"\n")
        self._rest = lines.pop()
        for line in lines:
            self._line(line.decode(errors="replace"))
        return self.messages

    def _line(self, line):
        start = LINE_START.match(line)
        if not start:
            return
        stamp, micros, rest = start.groups()
        when = time.mktime(time.strptime(stamp, "%b %d %H:%M:%S %Y")) + int(micros) / 1e6
        sent = SENT.match(rest)
        if sent:
            # The log's own ending: "| (0)" after the message.
            ssml = re.sub(r"\|\s*\(\d+\)\s*$", "", sent.group(1)).rstrip("|")
            self._names, words, self._sentence_ends = _words_of(ssml)
            self._current = Message(text=" ".join(w for w in words if w), words=words,
                                    marked=bool(self._names))
            self.messages.append(self._current)
            return
        mark = MARK.match(rest)
        current = self._current
        if not mark or current is None:
            return
        name = mark.group(1)
        unmarked = not self._names and current.words
        if name == "__spd_begin":
            current.began = when
            # Of a message with no word marks only its start, its sentences' ends and its end
            # are known: its first word sounded as it began, the others by the end of their
            # sentence.
            if unmarked:
                current.played.append(Word(current.words[0], when, 0))
        elif name in ("__spd_end", "__spd_stopped"):
            current.whole = name == "__spd_end"
            current.cut = not current.whole
            current.ended = when
            if unmarked and current.whole:
                self._played_up_to(current, len(current.words) - 1, when)
            self._current = None
        elif name in self._sentence_ends and unmarked:
            self._played_up_to(current, self._sentence_ends[name], when)
        elif name in self._names:
            index = self._names.index(name)
            if current.words[index]:
                current.played.append(Word(current.words[index], when, index))

    @staticmethod
    def _played_up_to(message, last, when):
        heard = {word.index for word in message.played}
        message.played += [Word(word, when, index) for index, word in
                           enumerate(message.words[:last + 1]) if index not in heard]

    def speaking(self):
        """Whether a message is being played or waits to be."""
        return self._current is not None


def read_log(path):
    """Every message the server sent to the synthesiser, in order, with what was played."""
    return LogReader(path).update()


class Speech:
    """PulseAudio with a null sink and a speech-dispatcher with espeak-ng, both the test's own."""

    def __init__(self, session, language="it"):
        for tool in ("pulseaudio", "speech-dispatcher"):
            if shutil.which(tool) is None:
                raise Failure(f"{tool} is missing (run tools/deps.sh test)")
        if not MODULE.exists():
            raise Failure(f"{MODULE} is missing (install speech-dispatcher-espeak-ng)")
        self.session = session
        root = session.root / "speech"
        root.mkdir()
        runtime = Path(session.program_env["XDG_RUNTIME_DIR"])
        self._outputs = []
        self.pulse = None
        self.server = None

        pulse_socket = runtime / "speech-pulse.sock"
        pa = root / "probe.pa"
        pa.write_text(
            # The plain null sink's monitor loses audio around stream starts and stops.
            "load-module module-null-sink sink_name=probe norewinds=1\n"
            "set-default-sink probe\n"
            f"load-module module-native-protocol-unix socket={pulse_socket} auth-anonymous=1\n")
        self.pulse = self._start("pulseaudio", [
            "pulseaudio", "-n", "-F", str(pa), "--exit-idle-time=-1", "--daemonize=no",
            "--use-pid-file=no", "--log-target=stderr"])
        wait_for("the sound server's socket", lambda: self._alive(self.pulse, "pulseaudio")
                 and pulse_socket.exists(), timeout=20)
        self.pulse_server = f"unix:{pulse_socket}"

        config = root / "config"
        (config / "modules").mkdir(parents=True)
        modules = root / "modules"
        modules.mkdir()
        (modules / MODULE.name).symlink_to(MODULE)
        shutil.copy(SYSTEM_CONFIG / "modules" / "espeak-ng.conf", config / "modules")
        self.log_dir = root / "log"
        self.log_dir.mkdir()
        # The symbol tables Debian's configuration names, so punctuation is said as a desktop
        # says it.
        symbols = "".join(f'SymbolsPreprocFile "{name}"\n' for name in (
            "gender-neutral.dic", "font-variants.dic", "symbols.dic", "emojis.dic", "orca.dic",
            "orca-chars.dic"))
        (config / "speechd.conf").write_text(
            "LogLevel 5\n"
            f'LogDir "{self.log_dir}"\n'
            "DefaultVolume 100\n"
            'AudioOutputMethod "pulse"\n'
            'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
            'DefaultModule espeak-ng\n'
            f'DefaultLanguage "{language}"\n'
            'SymbolsPreproc "char"\n' + symbols)
        # Where a desktop's own server listens, so the game finds it as it would there; Orca is
        # told the address all the same, as it must never start a server of its own.
        speech_socket = runtime / "speech-dispatcher" / "speechd.sock"
        speech_socket.parent.mkdir(mode=0o700, exist_ok=True)
        self.server = self._start("speech-dispatcher", [
            "speech-dispatcher", "-s", "-t", "0", "-C", str(config), "-m", str(modules),
            "-c", "unix_socket", "-S", str(speech_socket), "-P", str(root / "speechd.pid"),
            "-l", "5", "-L", str(self.log_dir)], PULSE_SERVER=self.pulse_server)
        wait_for("the speech server's socket", lambda: self._alive(self.server, "speech-dispatcher")
                 and speech_socket.exists(), timeout=30)
        self.address = f"unix_socket:{speech_socket}"
        self.log_path = self.log_dir / "speech-dispatcher.log"
        self.reader = LogReader(self.log_path)
        log(f"speech-dispatcher on {speech_socket}, sound into the null sink 'probe'")

    def env(self):
        """What a client (Orca) needs to reach this server and nothing else."""
        return {"SPEECHD_ADDRESS": self.address, "PULSE_SERVER": self.pulse_server}

    def _start(self, name, args, **extra):
        env = dict(self.session.program_env)
        env.update(extra)
        output = open(self.session.artifacts / f"{name}.log", "w")
        self._outputs.append(output)
        return subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=output,
                                stderr=subprocess.STDOUT, start_new_session=True)

    def _alive(self, process, name):
        if process.poll() is not None:
            raise Failure(f"{name} ended at start; see {name}.log")
        return True

    def messages(self):
        """Every message so far, with what was played of it."""
        return self.reader.update()

    def silent_for(self):
        """Seconds since the last message ended, 0 while one plays or waits."""
        messages = self.messages()
        if self.reader.speaking():
            return 0.0
        ended = max((m.ended for m in messages if m.ended), default=None)
        return time.time() - ended if ended else time.time()

    def stop(self):
        e2e._stop(self.server, grace=5)
        e2e._stop(self.pulse, grace=5)
        for output in self._outputs:
            output.close()
        # The log is large; the artefacts keep the part a person reads.
        if self.log_path.exists():
            with open(self.session.artifacts / "heard.txt", "w") as heard:
                for message in read_log(self.log_path):
                    state = "whole" if message.whole else "CUT" if message.cut else "?"
                    began = time.strftime("%H:%M:%S", time.localtime(message.began)) \
                        + f".{int(message.began % 1 * 1000):03d}" if message.began else "--"
                    heard.write(f"{began} {state:5} {message.text!r} heard {message.heard!r}\n")


class Orca:
    """One Orca, speaking into its debug log."""

    def __init__(self, session, speech=None, settings=None):
        """speech: a Speech to speak through, in Italian as a child's desktop does;
        settings: Orca settings that differ from its defaults."""
        self.log_path = session.artifacts / "orca-debug.out"
        prefs = session.root / "orca-prefs"
        prefs.mkdir()
        self._output = open(session.artifacts / "orca.log", "w")
        env = dict(session.program_env)
        if speech:
            env.update(speech.env())
            # A child's Italian desktop: Orca's words and its voice's language follow these.
            env.update({"LANGUAGE": "it", "CONTARELLA_ORCA_LOCALE": "it_IT"})
        args = ["/usr/bin/python3", "-B", str(ORCA_LAUNCHER), str(self.log_path), str(prefs)]
        if settings:
            args.append(json.dumps(settings))
        self.process = subprocess.Popen(
            args, env=env, stdin=subprocess.DEVNULL, stdout=self._output,
            stderr=subprocess.STDOUT, start_new_session=True)
        log(f"started Orca (pid {self.process.pid})")
        greeting = "Lettore schermo attivo." if speech else "Screen reader on."
        self.wait_said("Orca to announce itself", lambda text: text.strip() == greeting
                       or text.startswith("Screen reader on") or text.startswith("Lettore"),
                       since=0, timeout=60)

    def stop(self):
        # Its exit status on SIGTERM says nothing; the log is complete line by line.
        e2e._stop(self.process, grace=5)
        self._output.close()

    def said(self):
        """Every utterance so far, in order, as (seconds of the day, text)."""
        spoken = []
        try:
            lines = self.log_path.read_text(errors="replace").splitlines()
        except FileNotFoundError:
            return spoken
        for line in lines:
            match = UTTERANCE.match(line)
            if match:
                hours, minutes, seconds, text = match.groups()
                spoken.append((int(hours) * 3600 + int(minutes) * 60 + float(seconds), text))
        return spoken

    def mark(self):
        """A point in the log: later waits look only at what was said after it."""
        return len(self.said())

    def since(self, mark):
        return self.said()[mark:]

    def wait_said(self, what, matches, since, timeout=20):
        """Waits until an utterance after since matches; returns its index and (time, text)."""
        def probe():
            if self.process.poll() is not None:
                raise Failure(f"Orca ended early; see {self.log_path.name}")
            for index, (when, text) in enumerate(self.said()[since:], since):
                if matches(text):
                    return index, (when, text)
            return None
        try:
            return wait_for(what, probe, timeout=timeout, interval=0.1)
        except Failure as failure:
            heard = [text for _, text in self.since(since)]
            raise Failure(f"{failure}; Orca said since: {heard}") from None
