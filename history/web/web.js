// The pages' one script: it fills the live page, a day's page and the range page from the
// server's JSON, and keeps the live day up to date by asking every few seconds whether a
// record was added. Text from the logs only ever goes in as text, never as markup.
"use strict";

const Poll_Milliseconds = 5000;
const Stale_Milliseconds = 2 * 60 * 1000;
const Today_Milliseconds = 60 * 60 * 1000;

// Each reading a record holds, as [its key in the day's JSON, its name, its unit]: the server
// writes them in here from the table its JSON, metrics and the monitor's messages follow.
const Readings = [/* readings */];

function Element(tag, text, className) {
    const e = document.createElement(tag);
    if (text !== undefined && text !== null)
        e.textContent = String(text);
    if (className)
        e.className = className;
    return e;
}

function Row(cells) {
    const tr = document.createElement("tr");
    for (const cell of cells)
        tr.appendChild(cell instanceof Node ? cell : Element("td", cell));
    return tr;
}

function Replace_Rows(tbody, rows) {
    tbody.replaceChildren(...rows);
}

function Link(href, text) {
    const a = Element("a", text);
    a.href = href;
    return a;
}

async function Get_Json(address) {
    const response = await fetch(address, {cache: "no-store"});
    if (!response.ok) {
        const error = new Error(address + ": " + response.status + " " + (await response.text()).trim());
        error.status = response.status;
        throw error;
    }
    return response.json();
}

// A colour of the history's one palette, which the server puts in the styles from the table the
// window and the exported pictures draw with.
function Palette(name) {
    return getComputedStyle(document.documentElement).getPropertyValue(name).trim();
}

function Clock_Of_Seconds(seconds) {
    const h = Math.floor(seconds / 3600), m = Math.floor((seconds % 3600) / 60);
    return String(h).padStart(2, "0") + ":" + String(m).padStart(2, "0");
}

// Seconds from the shown day's midnight of an ISO time, clamped to the day: an event across
// midnight is shaded up to the day's edge.
function Seconds_On_Day(iso, day) {
    const date = iso.slice(0, 10);
    if (date < day)
        return 0;
    if (date > day)
        return 86400;
    return Number(iso.slice(11, 13)) * 3600 + Number(iso.slice(14, 16)) * 60 + Number(iso.slice(17, 19));
}

// --- Charts ---------------------------------------------------------------------------------

// Draws the band and each event's span behind the frequency line.
const Shading = {
    id: "shading",
    beforeDatasetsDraw(chart, args, options) {
        const {ctx, chartArea, scales} = chart;
        if (!chartArea)
            return;
        ctx.save();
        if (options.band) {
            const top = scales.y.getPixelForValue(options.band[1]);
            const bottom = scales.y.getPixelForValue(options.band[0]);
            ctx.fillStyle = Palette("--shade-band");
            ctx.fillRect(chartArea.left, top, chartArea.right - chartArea.left, bottom - top);
        }
        for (const span of options.spans || []) {
            const left = Math.max(chartArea.left, scales.x.getPixelForValue(span.from));
            const right = Math.min(chartArea.right, scales.x.getPixelForValue(span.to));
            ctx.fillStyle = Palette(span.side === "low" ? "--shade-low" : "--shade-high");
            ctx.fillRect(left, chartArea.top, Math.max(2, right - left), chartArea.bottom - chartArea.top);
        }
        ctx.restore();
    },
};

// The points of one quantity, with a break between stretches so that a missing minute stays
// a gap.
function Points(series, key) {
    const points = [];
    const starts = new Set(series.stretch_starts);
    const values = series[key];
    for (let i = 0; i < values.length; ++i) {
        if (i > 0 && starts.has(i))
            points.push({x: (series.seconds[i - 1] + series.seconds[i]) / 2, y: null});
        points.push({x: series.seconds[i], y: values[i]});
    }
    return points;
}

// Each line: its key in the day's series, its colour in the palette, and "share" for the
// right-hand axis.
const Day_Charts = [
    {id: "chart-frequency", title: "Frequency (Hz)", lines: [["frequency_hz", "frequency"]], band: true},
    {id: "chart-time-error", title: "Time error (s)", lines: [["time_error_s", "time-error"]]},
    {id: "chart-demand", title: "Demand and capacity (MW)", lines: [["demand_mw", "demand"], ["capacity_mw", "capacity"]]},
    {id: "chart-wind", title: "Wind (MW) and its share of demand (%)", lines: [["wind_mw", "wind"], ["wind_percent", "wind-percent", "share"]]},
    {id: "chart-dc", title: "Net DC (MW)", lines: [["dc_net_mw", "dc-net"]]},
];

// A line's label in its chart's legend and tooltip: the reading's name and unit.
function Line_Label(key) {
    const [, name, unit] = Readings.find(reading => reading[0] === key);
    return name + " " + unit;
}

const charts = new Map();

function Draw_Day_Charts(day) {
    if (typeof Chart === "undefined")
        return;
    const spans = day.events.map(e => ({
        side: e.side,
        from: Seconds_On_Day(e.start.time, day.day),
        to: Seconds_On_Day(e.end.time, day.day) + 60,
    }));
    for (const drawing of Day_Charts) {
        const canvas = document.getElementById(drawing.id);
        if (!canvas)
            continue;
        const datasets = drawing.lines.map(([key, colour, axis]) => ({
            label: Line_Label(key),
            data: Points(day.series, key),
            yAxisID: axis === "share" ? "share" : "y",
            borderColor: Palette("--colour-" + colour),
            backgroundColor: Palette("--colour-" + colour),
            borderWidth: 1.5,
            pointRadius: 0,
            spanGaps: false,
        }));
        const scales = {
            x: {type: "linear", min: 0, max: 86400, ticks: {stepSize: 7200, callback: Clock_Of_Seconds}},
            y: {type: "linear"},
        };
        if (drawing.lines.some(line => line[2] === "share"))
            scales.share = {type: "linear", position: "right", grid: {drawOnChartArea: false}};
        const plugins = {
            title: {display: true, text: drawing.title},
            legend: {display: drawing.lines.length > 1},
            shading: {band: drawing.band ? [59.95, 60.05] : null, spans: drawing.band ? spans : []},
            tooltip: {callbacks: {title: items => items.length ? Clock_Of_Seconds(items[0].parsed.x) + " " + day.latest.time.zone : ""}},
        };
        let chart = charts.get(drawing.id);
        if (chart) {
            chart.data.datasets = datasets;
            chart.options.plugins.shading = plugins.shading;
            chart.update("none");
        } else {
            chart = new Chart(canvas, {
                type: "line",
                data: {datasets},
                options: {animation: false, parsing: false, normalized: true, maintainAspectRatio: false,
                          interaction: {mode: "nearest", axis: "x", intersect: false}, scales, plugins},
                plugins: [Shading],
            });
            charts.set(drawing.id, chart);
        }
        // What was drawn, for whoever checks the page: the points of each line.
        canvas.dataset.points = datasets.map(d => d.data.filter(p => p.y !== null).length).join(",");
    }
}

// --- The day's view -------------------------------------------------------------------------

let latest_instant = null; // only while the monitor's own day is shown: a past day is not stale

function Show_Age() {
    const age = document.getElementById("latest-age");
    const stale = document.getElementById("stale");
    if (!age || latest_instant === null)
        return;
    const milliseconds = Date.now() - latest_instant;
    const minutes = Math.max(0, Math.floor(milliseconds / 60000));
    age.textContent = minutes < 1 ? "(less than a minute ago)"
                    : minutes < 120 ? "(" + minutes + " min ago)"
                    : minutes < 48 * 60 ? "(" + Math.floor(minutes / 60) + " h ago)"
                    : "(" + Math.floor(minutes / 1440) + " days ago)";
    const is_stale = milliseconds > Stale_Milliseconds;
    stale.hidden = !is_stale;
    document.body.classList.toggle("stale", is_stale);
}

function Show_Readings(day) {
    const latest = day.latest;
    document.getElementById("latest-time").textContent = latest.time.time.replace("T", " ") + " " + latest.time.zone;
    const parsed = Date.parse(latest.time.time);
    latest_instant = day.running && !Number.isNaN(parsed) ? parsed : null;
    document.querySelector("#latest h2").textContent = day.running ? "Latest record" : "Last record of the day";
    if (latest_instant === null) {
        document.getElementById("latest-age").textContent = "";
        document.getElementById("stale").hidden = true;
        document.body.classList.remove("stale");
    }
    Show_Age();
    Replace_Rows(document.getElementById("readings"), Readings.map(([key, label, unit]) => {
        // Plain numbers, as the summary shows them; the record's own text on hover.
        const value = Element("td", latest.plain ? latest.plain[key] : latest[key], "value");
        value.title = latest[key];
        value.id = "reading-" + key;
        return Row([Element("th", label), value, Element("td", unit, "unit")]);
    }));
}

function Extreme_Text(extremes, which) {
    if (!extremes)
        return "";
    const e = extremes[which];
    return e.plain + " at " + e.at.clock;
}

function Show_Summary(day) {
    const s = day.summary;
    const rows = [
        ["Records", s.records + " of " + s.day_minutes + " minutes"],
        ["Events low / high", s.events_low + " / " + s.events_high],
        ["Minutes outside the band", s.minutes_outside],
        ["Demand MW highest / lowest", Extreme_Text(s.demand_mw, "max") + " / " + Extreme_Text(s.demand_mw, "min")],
        ["Wind MW highest / lowest", Extreme_Text(s.wind_mw, "max") + " / " + Extreme_Text(s.wind_mw, "min")],
        ["Wind share % highest / lowest", Extreme_Text(s.wind_percent, "max") + " / " + Extreme_Text(s.wind_percent, "min")],
        ["Frequency Hz highest / lowest", Extreme_Text(s.frequency_hz, "max") + " / " + Extreme_Text(s.frequency_hz, "min")],
    ];
    Replace_Rows(document.getElementById("summary"), rows.map(([label, value]) => Row([Element("th", label), value])));
}

// A time as the page's clock, with its date and offset on hover; from another day, the date
// too.
function Time_Cell(time, day) {
    const cell = Element("td", (time.time.slice(0, 10) === day ? "" : time.time.slice(5, 10) + " ") + time.clock + " " + time.zone);
    cell.title = time.time;
    return cell;
}

function Show_Events(day) {
    Replace_Rows(document.getElementById("events"), day.events.map(e => {
        const row = Row([e.side, Time_Cell(e.start, day.day), Time_Cell(e.end, day.day), e.minutes, e.extreme_hz,
                         Time_Cell(e.extreme_at, day.day)]);
        row.className = e.side + (e.open ? " open" : "");
        // The event as the events download writes it, for comparing the two.
        row.dataset.csv = [e.side, e.start.time, e.end.time, e.minutes, e.extreme_hz, e.extreme_at.time].join(",");
        return row;
    }));
}

function Show_Day_Links(day) {
    const links = document.getElementById("day-links");
    const items = [];
    if (day.previous)
        items.push(Link("/day/" + day.previous, "\u2190 " + day.previous));
    // The monitor's day is today only while it still writes it: a log left by a monitor stopped
    // long ago holds some past day.
    const written = Date.parse(day.latest.time.time);
    const today = day.running && !Number.isNaN(written) && Date.now() - written < Today_Milliseconds;
    items.push(Element("span", day.day + (today ? " (today)" : ""), "this-day"));
    if (day.next)
        items.push(Link("/day/" + day.next, day.next + " \u2192"));
    const span = "?from=" + day.day + "&to=" + day.day;
    items.push(Link("/export/records.csv" + span, "Records (CSV)"));
    items.push(Link("/export/events.csv" + span, "Events (CSV)"));
    links.replaceChildren(...items.flatMap(item => [item, document.createTextNode(" ")]));
}

// The sections of a day's view, hidden while there is no day to fill them.
const Day_Sections = ["latest", "day-summary", "day-events", "charts"];

function Show_Day_Sections(shown) {
    for (const id of Day_Sections) {
        const section = document.getElementById(id);
        if (section)
            section.hidden = !shown;
    }
    const none = document.getElementById("no-records");
    if (none && shown)
        none.remove();
}

// A day without records: said plainly, with the recorded days on either side of it.
async function Show_No_Records(day) {
    Show_Day_Sections(false);
    let none = document.getElementById("no-records");
    if (!none) {
        none = Element("section", "", "no-records");
        none.id = "no-records";
        document.querySelector("main").prepend(none);
    }
    const words = [Element("h2", "No records of " + day)];
    try {
        const days = (await Get_Json("/api/days")).days.map(d => d.day).sort();
        const before = days.filter(d => d < day).pop();
        const after = days.find(d => d > day);
        const p = Element("p", days.length ? "The nearest recorded days: " : "The monitor has recorded no day yet.");
        if (before)
            p.append(Link("/day/" + before, "\u2190 " + before), " ");
        if (after)
            p.append(Link("/day/" + after, after + " \u2192"));
        if (days.length)
            p.append(" ", Link("/range", "all days"));
        words.push(p);
    } catch (e) {
        words.push(Element("p", String(e.message || e)));
    }
    none.replaceChildren(...words);
    document.body.dataset.noRecords = day;
}

function Show_Day(day) {
    Show_Day_Sections(true);
    Show_Readings(day);
    Show_Summary(day);
    Show_Events(day);
    Show_Day_Links(day);
    Draw_Day_Charts(day);
    document.body.dataset.recordsTotal = String(day.records_total);
}

function Show_Problem(text) {
    let p = document.getElementById("problem");
    if (!p) {
        p = Element("p", "", "problem");
        p.id = "problem";
        document.querySelector("main").prepend(p);
    }
    p.textContent = text;
    p.hidden = !text;
}

// Fetches the day again whenever the server holds another number of records: the live page
// moves on to the monitor's new day by itself, a day's page follows only its own day.
async function Follow(fixed_day) {
    let shown_total = null, shown_day = null;
    for (;;) {
        try {
            const live = await Get_Json("/api/live");
            const day = fixed_day || live.day;
            if (day === null) {
                Show_Problem("No records yet.");
            } else if (live.records_total !== shown_total || day !== shown_day) {
                shown_total = live.records_total;
                shown_day = day;
                try {
                    Show_Day(await Get_Json("/api/day/" + day));
                } catch (e) {
                    if (e.status !== 404)
                        throw e;
                    await Show_No_Records(day);
                }
                Show_Problem("");
            }
        } catch (e) {
            shown_total = null;
            Show_Problem(String(e.message || e));
        }
        Show_Age();
        await new Promise(resolve => setTimeout(resolve, Poll_Milliseconds));
    }
}

// --- The range ------------------------------------------------------------------------------

async function Show_Range() {
    const from = document.body.dataset.from || "", to = document.body.dataset.to || "";
    document.getElementById("range-from").value = from;
    document.getElementById("range-to").value = to;
    const span = "?from=" + from + "&to=" + to;
    document.getElementById("range-records-csv").href = "/export/records.csv" + span;
    document.getElementById("range-events-csv").href = "/export/events.csv" + span;
    document.getElementById("range-form").addEventListener("submit", event => {
        event.preventDefault();
        const f = document.getElementById("range-from").value, t = document.getElementById("range-to").value;
        const query = [f && "from=" + f, t && "to=" + t].filter(Boolean).join("&");
        window.location.assign("/range" + (query ? "?" + query : ""));
    });
    try {
        const range = await Get_Json("/api/range" + span);
        Replace_Rows(document.getElementById("range-rows"), range.days.map(s => Row([
            Link("/day/" + s.day, s.day), s.records, s.day_minutes, s.events_low, s.events_high,
            s.minutes_outside, s.demand_mw ? s.demand_mw.max.plain : "", s.wind_mw ? s.wind_mw.max.plain : "",
            s.frequency_hz ? s.frequency_hz.min.plain : "", s.frequency_hz ? s.frequency_hz.max.plain : "",
        ].map(cell => cell instanceof Node ? (() => { const td = Element("td"); td.appendChild(cell); return td; })() : cell))));
        if (typeof Chart !== "undefined") {
            const canvas = document.getElementById("chart-range");
            new Chart(canvas, {
                type: "bar",
                // The whole date: a span may cross a year, or hold several.
                data: {labels: range.days.map(s => s.day),
                       datasets: [{label: "Minutes outside the band", data: range.days.map(s => s.minutes_outside),
                                   backgroundColor: range.days.map(s => Palette(s.recorded_in_part ? "--colour-outside-part" : "--colour-outside"))}]},
                options: {animation: false, maintainAspectRatio: false, plugins: {legend: {display: false},
                          title: {display: true, text: "Minutes outside 59.95-60.05 Hz per day (lighter: a day recorded in part)"}}},
            });
            canvas.dataset.points = String(range.days.length);
        }
    } catch (e) {
        Show_Problem(String(e.message || e));
    }
}

// --- The statistics -------------------------------------------------------------------------

function Fixed(value, digits) {
    return value === null || value === undefined ? "" : Number(value).toFixed(digits);
}

function Percent(share) {
    return share === null || share === undefined ? "" : (100 * share).toFixed(2) + " %";
}

// "2014-01-02T03:04:00-06:00" as "2014-01-02 03:04": the zone is the records' own.
function Time_Text(iso) {
    return iso ? iso.slice(0, 10) + " " + iso.slice(11, 16) : "";
}

// A palette colour with some transparency, for a band behind a line.
function Translucent(name, alpha) {
    const hex = Palette(name);
    const n = parseInt(hex.slice(1), 16);
    return "rgba(" + (n >> 16) + ", " + ((n >> 8) & 255) + ", " + (n & 255) + ", " + alpha + ")";
}

function Stats_Chart(id, config) {
    if (typeof Chart === "undefined")
        return;
    const canvas = document.getElementById(id);
    const old = charts.get(id);
    if (old)
        old.destroy();
    config.options = Object.assign({animation: false, maintainAspectRatio: false}, config.options);
    charts.set(id, new Chart(canvas, config));
    canvas.dataset.points = config.data.datasets.map(d => d.data.filter(v => v !== null && (v.y === undefined || v.y !== null)).length).join(",");
}

// A heatmap of days down and hours across, blue below 60 Hz and red above, drawn straight on
// its canvas: a year is 8,760 cells, more than a chart library wants to be handed.
function Draw_Heatmap(rows) {
    const canvas = document.getElementById("stats-heatmap");
    const width = canvas.parentElement.clientWidth || 960;
    // A year in some 365 pixels; a few days each a row that can be read.
    const cell_height = Math.max(1, Math.min(16, Math.floor(400 / Math.max(1, rows.length))));
    const label = 80;
    canvas.width = width;
    canvas.height = Math.max(40, rows.length * cell_height + 20);
    const ctx = canvas.getContext("2d");
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    const values = rows.flatMap(r => r.mean_mhz.filter(v => v !== null).map(Math.abs)).sort((a, b) => a - b);
    // The scale's end at the 99th percentile, so that one wild hour does not wash out the rest.
    const scale = values.length ? Math.max(1, values[Math.floor(0.99 * (values.length - 1))]) : 1;
    const cell_width = (width - label) / 24;
    const low = Palette("--colour-low"), high = Palette("--colour-high");
    ctx.font = "10px sans-serif";
    ctx.fillStyle = "#1d1d1d";
    for (let h = 0; h < 24; h += 3)
        ctx.fillText(String(h).padStart(2, "0") + ":00", label + h * cell_width, 10);
    rows.forEach((row, i) => {
        const y = 14 + i * cell_height;
        if (cell_height >= 12 || (row.day.endsWith("-01") && cell_height * rows.length > 24 * 12)) {
            ctx.fillStyle = "#1d1d1d";
            ctx.fillText(row.day, 0, y + Math.min(cell_height, 10));
        }
        row.mean_mhz.forEach((v, h) => {
            if (v === null)
                return;
            ctx.globalAlpha = Math.min(1, Math.abs(v) / scale);
            ctx.fillStyle = v < 0 ? low : high;
            ctx.fillRect(label + h * cell_width, y, Math.ceil(cell_width), cell_height);
        });
        ctx.globalAlpha = 1;
    });
    canvas.dataset.cells = String(rows.reduce((n, r) => n + r.mean_mhz.filter(v => v !== null).length, 0));
    document.getElementById("stats-heatmap-scale").textContent = "full colour at " + scale.toFixed(1) + " mHz or more";
}

// A table's rows, or one that says there are none.
function Rows_Or_None(tbody, rows) {
    if (rows.length) {
        Replace_Rows(tbody, rows);
        return;
    }
    const td = Element("td", "None in this span.", "none");
    td.colSpan = tbody.closest("table").querySelectorAll("th").length;
    const tr = Row([td]);
    tr.className = "none";
    Replace_Rows(tbody, [tr]);
}

function Show_Stats_Figures(stats) {
    const d = stats.distribution, q = stats.quality;
    document.getElementById("stats-span").textContent = stats.span.from === null ? "No records in this span." :
        stats.span.from + " to " + stats.span.to + ": " + stats.span.records + " records";
    const summary = [
        ["Minutes recorded", "records", q.recorded_minutes],
        ["Of the span's minutes", "span_minutes", q.span_minutes],
        ["Recorded share", "recorded_share", Percent(q.recorded_share)],
        ["Mean mHz", "mean_mhz", Fixed(d.mean_mhz, 3)],
        ["Standard deviation mHz", "std_mhz", Fixed(d.std_mhz, 3)],
        ["Lowest mHz", "lowest_mhz", d.lowest ? Fixed(d.lowest.mhz, 3) + " at " + Time_Text(d.lowest.at) : ""],
        ["Highest mHz", "highest_mhz", d.highest ? Fixed(d.highest.mhz, 3) + " at " + Time_Text(d.highest.at) : ""],
        ["Below the band", "outside_low", d.outside_band.low + " (" + Percent(d.outside_band.low_share) + ")"],
        ["Above the band", "outside_high", d.outside_band.high + " (" + Percent(d.outside_band.high_share) + ")"],
        ...d.beyond.map(b => ["Beyond " + b.mhz + " mHz", "beyond_" + b.mhz, b.count + " (" + Percent(b.share) + ")"]),
    ];
    Replace_Rows(document.getElementById("stats-summary"), summary.map(([name, key, value]) => {
        const tr = Row([name, Element("td", value, "value")]);
        tr.dataset.key = key;
        return tr;
    }));
    document.getElementById("stats-percentile-head").replaceChildren(...d.percentiles.map(p => Element("th", p.percent + " %")));
    document.getElementById("stats-percentiles").replaceChildren(...d.percentiles.map(p => Element("td", Fixed(p.mhz, 3))));

    // The histogram's bins, coloured by the side of the band they lie on.
    const band_mhz = 50;
    Stats_Chart("chart-histogram", {
        type: "bar",
        data: {datasets: [{label: "Minutes", data: d.histogram.map(([bin, count]) => ({x: bin + 0.5, y: count})),
                           backgroundColor: d.histogram.map(([bin]) => Palette(bin < -band_mhz ? "--colour-low" : bin >= band_mhz ? "--colour-high" : "--colour-band")),
                           barPercentage: 1, categoryPercentage: 1}]},
        options: {parsing: false, scales: {x: {type: "linear", title: {display: true, text: "mHz from 60 Hz"}}, y: {title: {display: true, text: "minutes"}}},
                  plugins: {legend: {display: false}, title: {display: true, text: "Minutes by deviation (1 mHz bins)"}}},
    });

    const minutes = stats.hour.minutes;
    Stats_Chart("chart-hour", {
        type: "line",
        data: {labels: minutes.map(m => ":" + String(m.minute).padStart(2, "0")),
               datasets: [
                   {label: "Lowest", data: minutes.map(m => m.lowest_mhz), borderWidth: 0, pointRadius: 0, fill: false},
                   {label: "Highest", data: minutes.map(m => m.highest_mhz), borderWidth: 0, pointRadius: 0,
                    fill: "-1", backgroundColor: Translucent("--colour-capacity", 0.2)},
                   {label: "Mean", data: minutes.map(m => m.mean_mhz), borderColor: Palette("--colour-frequency"),
                    backgroundColor: Palette("--colour-frequency"), borderWidth: 1.5, pointRadius: 0},
               ]},
        options: {scales: {y: {title: {display: true, text: "mHz from 60 Hz"}}},
                  plugins: {legend: {display: false}, title: {display: true, text: "By minute of the hour: mean, and lowest to highest"}}},
    });

    Replace_Rows(document.getElementById("stats-steps"), stats.hour.steps.map(b => Row([
        ":" + String(b.minute).padStart(2, "0"), b.count, Fixed(b.mean_mhz, 3), Fixed(b.std_mhz, 3),
        b.largest.length ? Fixed(b.largest[0].step_mhz, 3) : "", b.largest.length ? Time_Text(b.largest[0].at) : "",
    ])));

    Draw_Heatmap(stats.day.heatmap);

    const sustained = stats.sustained.events;
    Rows_Or_None(document.getElementById("stats-events"), sustained.map(e => {
        const tr = Row([e.side, Time_Text(e.start), Time_Text(e.end), e.minutes, e.extreme_hz]);
        tr.className = e.side;
        return tr;
    }));
    Rows_Or_None(document.getElementById("stats-gaps"), q.gaps.map(g => Row([Time_Text(g.start), Time_Text(g.end), g.minutes])));
    Rows_Or_None(document.getElementById("stats-stuck"), q.stuck.map(r => Row([Time_Text(r.start), Time_Text(r.end), r.records, Fixed(r.mhz, 3)])));
    Rows_Or_None(document.getElementById("stats-spikes"), q.spikes.map(p => Row([Time_Text(p.at), Fixed(p.mhz, 3), Fixed(p.previous_mhz, 3), Fixed(p.next_mhz, 3)])));
    Replace_Rows(document.getElementById("stats-month-rows"), stats.months.map(m => Row([
        m.month, m.records, Fixed(m.mean_mhz, 3), Fixed(m.std_mhz, 3), m.outside_low, m.outside_high,
        m.events_low, m.events_high, m.sustained_low, m.sustained_high, m.largest_step ? Fixed(m.largest_step.step_mhz, 3) : "",
    ])));
    document.body.dataset.shown = "stats";
}

async function Show_Stats() {
    const from = document.body.dataset.from || "", to = document.body.dataset.to || "";
    document.getElementById("stats-from").value = from;
    document.getElementById("stats-to").value = to;
    const query = [from && "from=" + from, to && "to=" + to].filter(Boolean).join("&");
    const address = "/api/stats" + (query ? "?" + query : "");
    document.getElementById("stats-json").href = address;
    document.getElementById("stats-form").addEventListener("submit", event => {
        event.preventDefault();
        const f = document.getElementById("stats-from").value, t = document.getElementById("stats-to").value;
        const chosen = [f && "from=" + f, t && "to=" + t].filter(Boolean).join("&");
        window.location.assign("/stats" + (chosen ? "?" + chosen : ""));
    });
    document.getElementById("stats-span").textContent = "Working out the statistics...";
    try {
        Show_Stats_Figures(await Get_Json(address));
    } catch (e) {
        Show_Problem(String(e.message || e));
    }
}

function Start() {
    const view = document.body.dataset.view;
    if (view === "stats") {
        Show_Stats();
        return;
    }
    if (view === "range") {
        Show_Range();
        return;
    }
    Follow(view === "day" ? document.body.dataset.day : null);
    setInterval(Show_Age, 10000);
}

Start();
