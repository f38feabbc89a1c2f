# Any run of helioloop-orbit as an SVG on standard output: its path from x and
# y, then against time its distance and speed and what --energy-deviation,
# --exact-error and --elements add. Every range comes from the rows, every
# label and unit from the header; a summary of the same run (--summary) adds
# the step to the title and shades the energy's extremes.
#
#   helioloop-orbit --body halley --method leapfrog --orbits 1 --step 3600 --output halley.csv
#   gnuplot -e "csv='halley.csv'" /usr/local/share/helioloop/plot_orbit.gp > halley.svg
#
# Variables (-e): csv, the rows (required); summary, the run's --summary;
# title, the run's name at the head of the title (default: the file's name).

if (!exists("csv")) {
    print "plot_orbit.gp: name the rows, as in gnuplot -e \"csv='run.csv'\" plot_orbit.gp > run.svg"
    exit status 2
}
basename(s) = strstrt(s, "/") ? basename(s[strstrt(s, "/") + 1:]) : s
if (!exists("title")) title = basename(csv)

set datafile separator ","
set datafile columnheaders
set encoding utf8

stats csv using 1 nooutput name "HEADER"
column_of(name) = sum [i = 1:HEADER_columns] (HEADER_column_header[i] eq name ? i : 0)
has(name) = column_of(name) > 0
if (!has("time_days")) {
    print sprintf("plot_orbit.gp: %s has no time_days column: it takes the rows of helioloop-orbit", csv)
    exit status 1
}

# A column's label is its name with the unit's suffix spelt out, and the
# power of a thousand that brings its largest magnitude below 1000.
ends_with(s, t) = strlen(s) > strlen(t) && s[strlen(s) - strlen(t) + 1:] eq t
suffix(s) = ends_with(s, "_m_s") ? "_m_s" : ends_with(s, "_m") ? "_m" : ends_with(s, "_J") ? "_J" \
          : ends_with(s, "_days") ? "_days" : ends_with(s, "_percent") ? "_percent" \
          : ends_with(s, "_relative") ? "_relative" : ends_with(s, "_rad") ? "_rad" : ""
unit(s) = suffix(s) eq "_m_s" ? "m/s" : suffix(s) eq "_m" ? "m" : suffix(s) eq "_J" ? "J" \
        : suffix(s) eq "_days" ? "days" : suffix(s) eq "_percent" ? "%" : suffix(s) eq "_rad" ? "rad" : ""
spaced(s) = strstrt(s, "_") ? s[1:strstrt(s, "_") - 1] . " " . spaced(s[strstrt(s, "_") + 1:]) : s
quantity(s) = spaced(s[1:strlen(s) - strlen(suffix(s))]) . (suffix(s) eq "_relative" ? ", relative" : "")
larger(a, b) = a > b ? a : b
smaller(a, b) = a < b ? a : b
powers(x) = x == 0 ? "0" : sprintf("%.3g·10^{%d}", x / 10**floor(log10(abs(x))), floor(log10(abs(x))))
exponent(magnitude) = magnitude > 0 ? 3 * floor(log10(magnitude) / 3) : 0
scaled(s, e) = e == 0 ? unit(s) : unit(s) eq "" ? sprintf("10^{%d}", e) : sprintf("10^{%d} %s", e, unit(s))
named(q, s, e) = q . (scaled(s, e) eq "" ? "" : " (" . scaled(s, e) . ")")
label(s, e) = named(quantity(s), s, e)
# The elements are drawn as their drift from the start.
drifts = " a_m e argp_rad "
drifting(s) = strstrt(drifts, " " . s . " ") > 0
drift_label(s, e) = named(sprintf("%s − %s_0", quantity(s), quantity(s)), s, e)

stats csv using (column("time_days")) nooutput name "T"
span = T_max > 1000 ? sprintf("%.4g years", T_max / 365.25) : sprintf("%.6g days", T_max)
step = ""
if (exists("summary")) {
    stats summary using (column("iterations")) nooutput name "RUN"
    # The run makes one step more than it counts, the last past the span.
    step = sprintf(", Δt = %.6g s", T_max * 86400 / (RUN_max + 1))
}

series = ""
do for [name in "radius_m speed_m_s energy_deviation_relative position_error_m a_m e argp_rad"] {
    if (has(name)) { series = series . " " . name }
}
path = has("x_m") && has("y_m")
panels = words(series)

# Every position below is in pixels from the top of the page. The path's
# box has the shape of the orbit, with the central body in it, on the same
# scale in x and y: at most the page's width, less the margins, by 440.
width = 800
head = 60
left = 0.12 * width
right = 0.04 * width
strip = 210
foot = 60
path_height = 0
if (path) {
    stats csv using (column("x_m")) nooutput name "X"
    stats csv using (column("y_m")) nooutput name "Y"
    x_lo = smaller(X_min, 0)
    x_hi = larger(X_max, 0)
    y_lo = smaller(Y_min, 0)
    y_hi = larger(Y_max, 0)
    pad = 0.04 * larger(larger(x_hi - x_lo, y_hi - y_lo), 1)
    x_lo = x_lo - pad
    x_hi = x_hi + pad
    y_lo = y_lo - pad
    y_hi = y_hi + pad
    pixel = smaller((width - left - right) / (x_hi - x_lo), 440 / (y_hi - y_lo))
    box_width = (x_hi - x_lo) * pixel
    box_height = (y_hi - y_lo) * pixel
    box_left = left + (width - left - right - box_width) / 2
    path_height = box_height + 90
}
height = int(head + path_height + panels * strip + foot)
set terminal svg size width, height font "sans,13" linewidth 1.5 background "white"
screen_x(pixels) = pixels / real(width)
screen_y(pixels) = 1 - pixels / real(height)

set multiplot title sprintf("%s: %s%s", title, span, step) font "sans,15"
set grid lc rgb "#dddddd"
set key off
set border 3
set tics nomirror

if (path) {
    e = exponent(larger(larger(abs(X_min), abs(X_max)), larger(abs(Y_min), abs(Y_max))))
    set lmargin at screen screen_x(box_left)
    set rmargin at screen screen_x(box_left + box_width)
    set tmargin at screen screen_y(head)
    set bmargin at screen screen_y(head + box_height)
    set xrange [x_lo / 10**e : x_hi / 10**e]
    set yrange [y_lo / 10**e : y_hi / 10**e]
    set size ratio -1
    set xlabel label("x_m", e)
    set ylabel label("y_m", e)
    set label 2 "" at 0, 0 point pt 3 ps 1.2 lc rgb "#e0a000"
    plot csv using (column("x_m") / 10**e):(column("y_m") / 10**e) with lines lc rgb "#5e35b1" title "path", \
         ''  using (column("x_m") / 10**e):(column("y_m") / 10**e) every ::0::0 with points pt 7 ps 0.8 lc rgb "#5e35b1" \
             title "start"
    unset label 2
    set size noratio
}

set lmargin at screen screen_x(left)
set rmargin at screen screen_x(width - right)
colours = "#1f5fa8 #b35900 #2e7d32 #b3261e #00838f #6d4c41 #ad1457"
set format x ""
unset xlabel
do for [p = 1:panels] {
    name = word(series, p)
    # stats takes only the points inside the ranges: the plot's are set
    # once the figures are known.
    set xrange [*:*]
    set yrange [*:*]
    origin = 0
    if (drifting(name)) {
        stats csv using (column(name)) every ::0::0 nooutput name "FIRST"
        origin = FIRST_min
    }
    stats csv using (column(name) - origin) nooutput name "S"
    e = exponent(larger(abs(S_min), abs(S_max)))
    top = head + path_height + (p - 1) * strip
    set tmargin at screen screen_y(top + 10)
    set bmargin at screen screen_y(top + strip - 10)
    set ylabel drifting(name) ? drift_label(name, e) : label(name, e)
    unset object 1
    unset label 1
    set offsets 0, 0, graph 0.05, graph 0.05
    if (name eq "energy_deviation_relative" && exists("summary")) {
        stats csv using (column("energy_J")) every ::0::0 nooutput name "E0"
        stats summary using (column("maxe_J")) nooutput name "MAXE"
        stats summary using (column("mine_J")) nooutput name "MINE"
        e0 = E0_min
        hi = (MAXE_max - e0) / abs(e0)
        lo = (MINE_min - e0) / abs(e0)
        stats summary using (column("energy_error_percent")) nooutput name "ERROR"
        set object 1 rect from graph 0, first lo / 10**e to graph 1, first hi / 10**e \
            fc rgb "#e6f0e6" fs solid noborder behind
        set label 1 sprintf("shaded: the run's extremes, %s apart; the summary's error %s %%", \
                            powers(hi - lo), powers(ERROR_max)) at graph 0.02, graph 0.93 font "sans,12"
        set offsets 0, 0, graph 0.2, graph 0.05
    }
    set xrange [T_min:T_max]
    set autoscale yfix
    if (p == panels) {
        set format x "%g"
        set xlabel label("time_days", 0)
    }
    plot csv using (column("time_days")):((column(name) - origin) / 10**e) with lines lc rgb word(colours, p) title quantity(name)
}

unset multiplot
