#include "ton/Serverstrom.h"

#include "ton/Latenzlerner.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/pod/builder.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

// PipeWire's method macros are GNU statement expressions; GCC lets them pass as a system
// header's, clang sees them expanded here.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wgnu-statement-expression"
#endif

namespace korvelin {

namespace {

// How long the server may take to answer, and to let a new stream flow.
constexpr int antwortMs = 2000;
constexpr int fliessenMs = 3000;

std::int64_t monotonNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

const char* eintrag(const spa_dict* props, const char* schluessel)
{
    return props ? spa_dict_lookup(props, schluessel) : nullptr;
}

class PipeWireStrom final : public Ausgabestrom {
public:
    // A playback stream, or a capture stream from the default input.
    explicit PipeWireStrom(pw_direction richtung = PW_DIRECTION_OUTPUT) : m_richtung(richtung) {}
    ~PipeWireStrom() override;
    PipeWireStrom(const PipeWireStrom&) = delete;
    PipeWireStrom& operator=(const PipeWireStrom&) = delete;

    // Connects and reads which nodes and links the server has; false without a server or
    // without a sink to play on (to capture from, a source or a sink's monitor).
    bool verbinden();
    double rate() const override { return m_rate; }
    bool starten(Tonquelle& quelle, QString& hinweis) override;
    bool eingangStarten(Servereingang::Rueckruf rueckruf, void* daten);
    QString geraet() const override { return m_geraet; }
    double latenz() const override { return m_latenz; }
    bool latenzGemeldet() const override { return true; }
    // The server's converter time may lie just before the callback, as a null sink's does,
    // which takes a cycle's samples at the cycle's start, when the callback has not run yet.
    std::int64_t kleinsterVorausNs() const override { return -Latenzlerner::fliessendNs; }
    bool ueberServer() const override { return true; }
    bool wandlerzeitGemeldet() const override
    {
        return m_wandlerzeit.load(std::memory_order_relaxed);
    }
    bool eingeschwungen() const override { return true; }

private:
    struct Knoten {
        std::string klasse;
        std::string beschreibung;
    };

    // Under the loop's lock: the server has answered everything asked so far.
    bool abgleichen();
    // Under the loop's lock: makes the stream, links it to the default device in our
    // direction and waits until it flows.
    bool verknuepfen(pw_properties* eigenschaften);
    static void eingangProzess(const pw_time* t, const spa_data& d, PipeWireStrom& s);
    // Under the loop's lock: waits for the loop thread to signal until `fertig` holds.
    template <typename F> bool warten(F fertig, int ms);

    static void prozess(void* selbst);
    static void zustand(void* selbst, pw_stream_state alt, pw_stream_state neu, const char* fehler);
    static void global(void* selbst, std::uint32_t id, std::uint32_t rechte, const char* typ,
                       std::uint32_t version, const spa_dict* props);
    static void globalWeg(void* selbst, std::uint32_t id);
    static void kernInfo(void* selbst, const pw_core_info* info);
    static void kernFertig(void* selbst, std::uint32_t id, int seq);
    static void kernFehler(void* selbst, std::uint32_t id, int seq, int res, const char* text);

    pw_direction m_richtung;
    pw_thread_loop* m_schleife = nullptr;
    pw_context* m_kontext = nullptr;
    pw_core* m_kern = nullptr;
    pw_registry* m_register = nullptr;
    pw_stream* m_strom = nullptr;
    spa_hook m_kernHaken{};
    spa_hook m_registerHaken{};
    spa_hook m_stromHaken{};
    pw_core_events m_kernEreignisse{};
    pw_registry_events m_registerEreignisse{};
    pw_stream_events m_stromEreignisse{};

    // Loop thread, read under its lock.
    std::map<std::uint32_t, Knoten> m_knoten;
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> m_verbindungen;
    int m_erwartet = -1;
    int m_beantwortet = -1;
    bool m_kernFehler = false;
    pw_stream_state m_zustand = PW_STREAM_STATE_UNCONNECTED;

    double m_rate = 48000.0;
    QString m_geraet;
    double m_latenz = 0.0;
    Tonquelle* m_quelle = nullptr;
    std::atomic<bool> m_wandlerzeit{false};
    Servereingang::Rueckruf m_eingangRueckruf = nullptr;
    void* m_daten = nullptr;

    // Real-time thread only.
    std::uint64_t m_letzteTicks = 0;
    std::uint64_t m_letzteFrames = 0;
    std::int64_t m_folgeDacNs = 0;
    std::int64_t m_letzteJetzt = 0;
};

PipeWireStrom::~PipeWireStrom()
{
    if (!m_schleife)
        return;
    pw_thread_loop_lock(m_schleife);
    if (m_strom)
        pw_stream_destroy(m_strom);
    if (m_register) {
        spa_hook_remove(&m_registerHaken);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(m_register));
    }
    if (m_kern) {
        spa_hook_remove(&m_kernHaken);
        pw_core_disconnect(m_kern);
    }
    pw_thread_loop_unlock(m_schleife);
    pw_thread_loop_stop(m_schleife);
    if (m_kontext)
        pw_context_destroy(m_kontext);
    pw_thread_loop_destroy(m_schleife);
}

template <typename F> bool PipeWireStrom::warten(F fertig, int ms)
{
    timespec frist{};
    pw_thread_loop_get_time(m_schleife, &frist, static_cast<std::int64_t>(ms) * 1'000'000);
    while (!fertig() && !m_kernFehler)
        if (pw_thread_loop_timed_wait_full(m_schleife, &frist) != 0)
            break;
    return fertig() && !m_kernFehler;
}

bool PipeWireStrom::abgleichen()
{
    m_erwartet = pw_core_sync(m_kern, PW_ID_CORE, m_erwartet);
    return warten([this] { return m_beantwortet == m_erwartet; }, antwortMs);
}

// Whether a PipeWire server listens where its library would look for it: without one, not even
// a context is made, whose configuration files a machine with only the library lacks (and
// says so on the terminal).
bool pipeWireSocketDa()
{
    const char* remote = std::getenv("PIPEWIRE_REMOTE");
    const std::string name = remote && *remote ? remote : "pipewire-0";
    const auto istSocket = [](const std::string& pfad) {
        struct stat st = {};
        return ::stat(pfad.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
    };
    if (name.front() == '/')
        return istSocket(name);
    // The first of these that is set, as the library takes it; then a system-wide server,
    // where its newer versions look too.
    for (const char* variable : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE"}) {
        if (const char* ordner = std::getenv(variable); ordner && *ordner) {
            if (istSocket(std::string(ordner) + '/' + name))
                return true;
            break;
        }
    }
    return istSocket("/run/pipewire/" + name);
}

bool PipeWireStrom::verbinden()
{
    if (!pipeWireSocketDa())
        return false;
    static const bool bereit = [] {
        pw_init(nullptr, nullptr);
        return true;
    }();
    (void)bereit;
    m_schleife = pw_thread_loop_new("korvelin-ton", nullptr);
    if (!m_schleife)
        return false;
    // The real-time client configuration: the thread that fills our buffers gets the
    // server's own real-time priority (directly or through RealtimeKit), as every other node
    // of its graph has, since a buffer late by one cycle is a cycle of silence.
    m_kontext = pw_context_new(pw_thread_loop_get_loop(m_schleife),
                               pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    if (!m_kontext || pw_thread_loop_start(m_schleife) != 0)
        return false;
    pw_thread_loop_lock(m_schleife);
    // Fails at once where no server listens.
    m_kern = pw_context_connect(m_kontext, nullptr, 0);
    bool gut = m_kern != nullptr;
    if (gut) {
        m_kernEreignisse.version = PW_VERSION_CORE_EVENTS;
        m_kernEreignisse.info = &PipeWireStrom::kernInfo;
        m_kernEreignisse.done = &PipeWireStrom::kernFertig;
        m_kernEreignisse.error = &PipeWireStrom::kernFehler;
        pw_core_add_listener(m_kern, &m_kernHaken, &m_kernEreignisse, this);
        m_register = pw_core_get_registry(m_kern, PW_VERSION_REGISTRY, 0);
        m_registerEreignisse.version = PW_VERSION_REGISTRY_EVENTS;
        m_registerEreignisse.global = &PipeWireStrom::global;
        m_registerEreignisse.global_remove = &PipeWireStrom::globalWeg;
        pw_registry_add_listener(m_register, &m_registerHaken, &m_registerEreignisse, this);
        gut = abgleichen() && std::any_of(m_knoten.begin(), m_knoten.end(), [this](const auto& k) {
                  return k.second.klasse == "Audio/Sink" ||
                         (m_richtung == PW_DIRECTION_INPUT && k.second.klasse == "Audio/Source");
              });
    }
    pw_thread_loop_unlock(m_schleife);
    return gut;
}

bool PipeWireStrom::verknuepfen(pw_properties* eigenschaften)
{
    m_strom = pw_stream_new(m_kern, "Korvelin", eigenschaften);
    if (!m_strom)
        return false;
    m_stromEreignisse.version = PW_VERSION_STREAM_EVENTS;
    m_stromEreignisse.state_changed = &PipeWireStrom::zustand;
    m_stromEreignisse.process = &PipeWireStrom::prozess;
    pw_stream_add_listener(m_strom, &m_stromHaken, &m_stromEreignisse, this);

    std::uint8_t puffer[512];
    spa_pod_builder bauer{};
    spa_pod_builder_init(&bauer, puffer, sizeof puffer);
    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_F32;
    format.rate = static_cast<std::uint32_t>(m_rate);
    format.channels = 1;
    format.position[0] = SPA_AUDIO_CHANNEL_MONO;
    const spa_pod* parameter[] = {
        spa_format_audio_raw_build(&bauer, SPA_PARAM_EnumFormat, &format)};
    // The callback runs on the server's real-time thread, once per cycle of its graph: no
    // queue of our own lies between the samples and the graph, so the delay it reports is
    // the delay they have.
    const auto flags = static_cast<pw_stream_flags>(
        PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    return pw_stream_connect(m_strom, m_richtung, PW_ID_ANY, flags, parameter, 1) == 0 &&
           warten(
               [this] {
                   return m_zustand == PW_STREAM_STATE_STREAMING ||
                          m_zustand == PW_STREAM_STATE_ERROR;
               },
               fliessenMs) &&
           m_zustand == PW_STREAM_STATE_STREAMING;
}

bool PipeWireStrom::starten(Tonquelle& quelle, QString&)
{
    m_quelle = &quelle;
    pw_thread_loop_lock(m_schleife);
    const bool gut = verknuepfen(pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE,
        "Production", PW_KEY_APP_NAME, "Korvelin", PW_KEY_NODE_NAME, "korvelin-ton", nullptr));
    if (gut) {
        // The links appear once the stream flows: the sink it was linked to names the device.
        abgleichen();
        const std::uint32_t ich = pw_stream_get_node_id(m_strom);
        std::string name;
        for (const auto& [id, ende] : m_verbindungen)
            if (ende.first == ich)
                if (const auto k = m_knoten.find(ende.second); k != m_knoten.end())
                    name = k->second.beschreibung;
        m_geraet = QStringLiteral("%1 (PipeWire)")
                       .arg(name.empty() ? QStringLiteral("Standardausgabe")
                                         : QString::fromStdString(name));
        pw_time zeit{};
        if (pw_stream_get_time_n(m_strom, &zeit, sizeof zeit) == 0 && zeit.rate.denom > 0)
            m_latenz = static_cast<double>(zeit.delay) * zeit.rate.num / zeit.rate.denom;
    }
    pw_thread_loop_unlock(m_schleife);
    return gut;
}

bool PipeWireStrom::eingangStarten(Servereingang::Rueckruf rueckruf, void* daten)
{
    m_eingangRueckruf = rueckruf;
    m_daten = daten;
    pw_thread_loop_lock(m_schleife);
    pw_properties* eigenschaften =
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                          PW_KEY_MEDIA_ROLE, "Production", PW_KEY_APP_NAME, "Korvelin",
                          PW_KEY_NODE_NAME, "korvelin-rueckfuehrung", nullptr);
    // Without a source of its own the server's default input is the default sink's monitor,
    // as the PulseAudio clients see it.
    if (std::none_of(m_knoten.begin(), m_knoten.end(),
                     [](const auto& k) { return k.second.klasse == "Audio/Source"; }))
        pw_properties_set(eigenschaften, PW_KEY_STREAM_CAPTURE_SINK, "true");
    const bool gut = verknuepfen(eigenschaften);
    pw_thread_loop_unlock(m_schleife);
    return gut;
}

void PipeWireStrom::eingangProzess(const pw_time* t, const spa_data& d, PipeWireStrom& s)
{
    const std::uint32_t anfang = std::min(d.chunk->offset, d.maxsize);
    const std::uint32_t frames = std::min(d.chunk->size, d.maxsize - anfang) / sizeof(float);
    std::optional<std::int64_t> adc;
    if (t) {
        // A cycle hands over the samples captured up to its start (`now`), less the delay from
        // the converter to the stream; the buffers that wait to be taken, this one the oldest,
        // hold the samples before that, and the stream's converter holds back `buffered`.
        const double graph =
            static_cast<double>(t->delay) * 1e9 * t->rate.num / static_cast<double>(t->rate.denom);
        const std::uint64_t wartend = std::max<std::uint32_t>(t->avail_buffers, 1) * frames;
        const double strom = static_cast<double>(wartend + t->buffered) * 1e9 / s.m_rate;
        adc = t->now - static_cast<std::int64_t>(graph + strom);
    }
    s.m_eingangRueckruf(
        s.m_daten,
        reinterpret_cast<const float*>(static_cast<const std::uint8_t*>(d.data) + anfang), frames,
        adc);
}

void PipeWireStrom::prozess(void* selbst)
{
    auto& s = *static_cast<PipeWireStrom*>(selbst);
    // A capture stream's report is read before its buffer is taken, which it still counts.
    pw_time eingangszeit{};
    const bool eingangGemeldet =
        s.m_richtung == PW_DIRECTION_INPUT &&
        pw_stream_get_time_n(s.m_strom, &eingangszeit, sizeof eingangszeit) == 0 &&
        eingangszeit.rate.denom > 0 && eingangszeit.now > 0;
    pw_buffer* b = pw_stream_dequeue_buffer(s.m_strom);
    if (!b)
        return;
    spa_data& d = b->buffer->datas[0];
    if (!d.data) {
        pw_stream_queue_buffer(s.m_strom, b);
        return;
    }
    if (s.m_richtung == PW_DIRECTION_INPUT) {
        eingangProzess(eingangGemeldet ? &eingangszeit : nullptr, d, s);
        pw_stream_queue_buffer(s.m_strom, b);
        return;
    }
    const std::uint32_t schritt = sizeof(float);
    std::uint64_t frames = d.maxsize / schritt;
    if (b->requested != 0)
        frames = std::min<std::uint64_t>(frames, b->requested);
    const std::int64_t jetzt = monotonNs();
    std::optional<std::int64_t> dac;
    bool luecke = false;
    pw_time t{};
    if (pw_stream_get_time_n(s.m_strom, &t, sizeof t) == 0 && t.rate.denom > 0 && t.now > 0) {
        // The first sample of the buffer queued now reaches the converter after the graph's
        // delay from the cycle's start, plus what still waits in the stream and its converter.
        const double graph =
            static_cast<double>(t.delay) * 1e9 * t.rate.num / static_cast<double>(t.rate.denom);
        const double strom = static_cast<double>(t.buffered + t.queued) * 1e9 / s.m_rate;
        dac = t.now + static_cast<std::int64_t>(graph + strom);
        // Asked twice in one cycle (the graph's clock has not moved), this buffer follows the
        // one before.
        if (s.m_letzteTicks != 0 && t.ticks == s.m_letzteTicks && s.m_folgeDacNs != 0)
            dac = s.m_folgeDacNs;
        // The graph's clock moves on by the samples it took, in its count and in time; more,
        // and it ran a cycle without ours, or its driver was held up and played nothing
        // meanwhile.
        if (s.m_letzteTicks != 0 && t.ticks > s.m_letzteTicks) {
            const double genommen =
                static_cast<double>(s.m_letzteFrames) * t.rate.denom / (s.m_rate * t.rate.num);
            const double genommenNs = static_cast<double>(s.m_letzteFrames) * 1e9 / s.m_rate;
            luecke = static_cast<double>(t.ticks - s.m_letzteTicks) > genommen * 1.5 ||
                     static_cast<double>(t.now - s.m_letzteJetzt) > genommenNs * 1.5;
        }
        // A buffer that reaches the converter later than the previous one's last sample left a
        // gap between them: the graph took the previous buffer a cycle late, after the report
        // it was placed by, and played that cycle without us.
        if (!luecke && dac && s.m_folgeDacNs != 0 && s.m_letzteFrames != 0 &&
            static_cast<double>(*dac - s.m_folgeDacNs) >
                static_cast<double>(s.m_letzteFrames) * 0.5e9 / s.m_rate)
            luecke = true;
        s.m_letzteTicks = t.ticks;
        s.m_letzteJetzt = t.now;
    }
    s.m_letzteFrames = frames;
    s.m_folgeDacNs =
        dac ? *dac + static_cast<std::int64_t>(static_cast<double>(frames) * 1e9 / s.m_rate) : 0;
    // Without a usable report, a buffer counts as reaching the converter when it is written.
    std::int64_t vorausNs = 0;
    if (dac && *dac - jetzt >= s.kleinsterVorausNs() && *dac - jetzt < 1'000'000'000) {
        vorausNs = *dac - jetzt;
        if (!s.m_wandlerzeit.load(std::memory_order_relaxed))
            s.m_wandlerzeit.store(true, std::memory_order_relaxed);
    }
    s.m_quelle->fuellen(static_cast<float*>(d.data), 1, static_cast<unsigned long>(frames),
                        Pufferzeit{jetzt, vorausNs, luecke});
    d.chunk->offset = 0;
    d.chunk->stride = static_cast<std::int32_t>(schritt);
    d.chunk->size = static_cast<std::uint32_t>(frames * schritt);
    b->size = frames;
    pw_stream_queue_buffer(s.m_strom, b);
}

void PipeWireStrom::zustand(void* selbst, pw_stream_state, pw_stream_state neu, const char*)
{
    auto& s = *static_cast<PipeWireStrom*>(selbst);
    s.m_zustand = neu;
    pw_thread_loop_signal(s.m_schleife, false);
}

void PipeWireStrom::global(void* selbst, std::uint32_t id, std::uint32_t, const char* typ,
                           std::uint32_t, const spa_dict* props)
{
    auto& s = *static_cast<PipeWireStrom*>(selbst);
    const std::string art = typ ? typ : "";
    if (art == PW_TYPE_INTERFACE_Node) {
        const char* klasse = eintrag(props, PW_KEY_MEDIA_CLASS);
        const char* beschreibung = eintrag(props, PW_KEY_NODE_DESCRIPTION);
        if (!beschreibung)
            beschreibung = eintrag(props, PW_KEY_NODE_NAME);
        s.m_knoten[id] = {klasse ? klasse : "", beschreibung ? beschreibung : ""};
    } else if (art == PW_TYPE_INTERFACE_Link) {
        const char* aus = eintrag(props, PW_KEY_LINK_OUTPUT_NODE);
        const char* ein = eintrag(props, PW_KEY_LINK_INPUT_NODE);
        if (aus && ein)
            s.m_verbindungen[id] = {static_cast<std::uint32_t>(std::strtoul(aus, nullptr, 10)),
                                    static_cast<std::uint32_t>(std::strtoul(ein, nullptr, 10))};
    }
}

void PipeWireStrom::globalWeg(void* selbst, std::uint32_t id)
{
    auto& s = *static_cast<PipeWireStrom*>(selbst);
    s.m_knoten.erase(id);
    s.m_verbindungen.erase(id);
}

void PipeWireStrom::kernInfo(void* selbst, const pw_core_info* info)
{
    // The graph's rate: a stream at it is not resampled.
    auto& s = *static_cast<PipeWireStrom*>(selbst);
    if (const char* rate = info ? eintrag(info->props, "default.clock.rate") : nullptr) {
        const double r = std::strtod(rate, nullptr);
        if (r >= 8000 && r <= 384000)
            s.m_rate = r;
    }
}

void PipeWireStrom::kernFertig(void* selbst, std::uint32_t id, int seq)
{
    auto& s = *static_cast<PipeWireStrom*>(selbst);
    if (id == PW_ID_CORE) {
        s.m_beantwortet = seq;
        pw_thread_loop_signal(s.m_schleife, false);
    }
}

void PipeWireStrom::kernFehler(void* selbst, std::uint32_t id, int, int res, const char*)
{
    // The connection itself failed (a stream's own errors come through its state).
    auto& s = *static_cast<PipeWireStrom*>(selbst);
    if (id == PW_ID_CORE && res == -EPIPE) {
        s.m_kernFehler = true;
        pw_thread_loop_signal(s.m_schleife, false);
    }
}

} // namespace

std::unique_ptr<Ausgabestrom> serverstromOeffnen()
{
    auto strom = std::make_unique<PipeWireStrom>();
    if (!strom->verbinden())
        return nullptr;
    return strom;
}

namespace {

class PipeWireEingang final : public Servereingang {
public:
    explicit PipeWireEingang(std::unique_ptr<PipeWireStrom> strom) : m_strom(std::move(strom)) {}
    double rate() const override { return m_strom->rate(); }
    bool starten(Rueckruf rueckruf, void* daten) override
    {
        return m_strom->eingangStarten(rueckruf, daten);
    }

private:
    std::unique_ptr<PipeWireStrom> m_strom;
};

} // namespace

std::unique_ptr<Servereingang> servereingangOeffnen()
{
    auto strom = std::make_unique<PipeWireStrom>(PW_DIRECTION_INPUT);
    if (!strom->verbinden())
        return nullptr;
    return std::make_unique<PipeWireEingang>(std::move(strom));
}

} // namespace korvelin
