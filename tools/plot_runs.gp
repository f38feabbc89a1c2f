# Several runs of helioloop-orbit on one figure, one colour a run: their
# paths on one pair of axes, then against time each of radius_m, speed_m_s,
# energy_deviation_relative, position_error_m, radius_error_m,
# phase_error_rad, a_m, e and argp_rad that every run's rows hold.
#
#   helioloop-orbit --method leapfrog --step 3600 --exact-error --output leapfrog.csv
#   helioloop-orbit --method rk4 --step 3600 --exact-error --output rk4.csv
#   gnuplot -e "runs='leapfrog.csv rk4.csv'" /usr/local/share/helioloop/plot_runs.gp > runs.svg
#
# Variables (-e): runs, the CSV files between blanks (required); titles,
# the runs' names between blanks, in the same order (default: each file's
# name without .csv).

if (!exists("runs") || words(runs) == 0) {
    print "plot_runs.gp: name the runs, as in gnuplot -e \"runs='a.csv b.csv'\" plot_runs.gp > runs.svg"
    exit status 2
}
n = words(runs)
if (!exists("titles")) titles = ""
basename(s) = strstrt(s, "/") ? basename(s[strstrt(s, "/") + 1:]) : s
stem(s) = strlen(s) > 4 && s[strlen(s) - 3:] eq ".csv" ? s[1:strlen(s) - 4] : s
run_title(i) = words(titles) >= i ? word(titles, i) : stem(basename(word(runs, i)))

set datafile separator ","
set datafile columnheaders
set encoding utf8

# The panels: the columns every run holds, in this order.
panels = ""
do for [name in "radius_m speed_m_s energy_deviation_relative position_error_m radius_error_m phase_error_rad a_m e argp_rad"] {
    everywhere = 1
    do for [i = 1:n] {
        stats word(runs, i) using 1 nooutput name "HEADER"
        if ((sum [k = 1:HEADER_columns] (HEADER_column_header[k] eq name ? 1 : 0)) == 0) {
            everywhere = 0
        }
    }
    if (everywhere) {
        panels = panels . " " . name
    }
}
do for [i = 1:n] {
    stats word(runs, i) using 1 nooutput name "HEADER"
    if ((sum [k = 1:HEADER_columns] (HEADER_column_header[k] eq "time_days" ? 1 : 0)) == 0) {
        print sprintf("plot_runs.gp: %s has no time_days column: it takes the rows of helioloop-orbit", word(runs, i))
        exit status 1
    }
}

# A column's label: its name, the unit's suffix spelt out.
ends_with(s, t) = strlen(s) > strlen(t) && s[strlen(s) - strlen(t) + 1:] eq t
suffix(s) = ends_with(s, "_m_s") ? "_m_s" : ends_with(s, "_m") ? "_m" : ends_with(s, "_rad") ? "_rad" \
          : ends_with(s, "_relative") ? "_relative" : ""
unit(s) = suffix(s) eq "_m_s" ? " (m/s)" : suffix(s) eq "_m" ? " (m)" : suffix(s) eq "_rad" ? " (rad)" : ""
spaced(s) = strstrt(s, "_") ? s[1:strstrt(s, "_") - 1] . " " . spaced(s[strstrt(s, "_") + 1:]) : s
label(s) = spaced(s[1:strlen(s) - strlen(suffix(s))]) . (suffix(s) eq "_relative" ? ", relative" : unit(s))

count = 1 + words(panels)
set terminal svg size 900, 320 * count + 60 dynamic enhanced font "sans,12" background "white"
set multiplot layout count, 1 title sprintf("%d runs of helioloop-orbit", n)
set key outside right top
set grid

set title "path"
set xlabel "x (m)"
set ylabel "y (m)"
set size ratio -1
plot for [i = 1:n] word(runs, i) using (column("x_m")):(column("y_m")) with lines lw 1.5 title run_title(i), \
     '+' using (0):(0) every ::0::0 with points pt 2 ps 1.5 lc rgb "black" title "centre"
set size noratio

set xlabel "time (days)"
do for [p = 1:words(panels)] {
    name = word(panels, p)
    set title label(name)
    set ylabel label(name)
    plot for [i = 1:n] word(runs, i) using (column("time_days")):(column(name)) with lines lw 1.5 title run_title(i)
}
unset multiplot
