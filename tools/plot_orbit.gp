# The year of one run in three panels: distance from the Sun, speed, and the
# orbital energy's deviation from its start, from helioloop-orbit's CSV: the
# rows of the year and, in a second file, the run's summary.
#
#   ./build/helioloop-orbit --energy-deviation --output build/orbit-year.csv
#   ./build/helioloop-orbit --summary --output build/orbit-summary.csv
#   gnuplot -e "csv='build/orbit-year.csv'; summary='build/orbit-summary.csv'" tools/plot_orbit.gp > docs/orbit-year.svg

if (!exists("csv")) csv = "build/orbit-year.csv"
if (!exists("summary")) summary = "build/orbit-summary.csv"

set datafile separator ","
set datafile columnheaders
set terminal svg size 800,900 font "sans,13" linewidth 1.5 background "white"
set encoding utf8

# The deviations are from the start's energy E_0, which a row gives back:
# d = (E - E_0)/|E_0| with E_0 < 0, so E_0 = E/(1 - d). The summary is the
# run's own result: its energy extremes are the band of the energy panel.
stats csv using 4 every ::0::0 nooutput name "E"
stats csv using 5 every ::0::0 nooutput name "D"
e0 = E_min / (1 - D_min)
stats summary using 6 nooutput name "MAXE"
stats summary using 7 nooutput name "MINE"
band_hi = (MAXE_max - e0) / abs(e0) * 1e8
band_lo = (MINE_min - e0) / abs(e0) * 1e8

set multiplot layout 3,1 margins 0.12,0.96,0.07,0.93 spacing 0,0.045 \
    title "Earth around the Sun, one Julian year, semi-implicit Euler, Δt = 10 s" font "sans,15"
set grid lc rgb "#dddddd"
set xrange [0:365.25]
set xtics 0,30,360 format ""
set key off
set border 3
set tics nomirror

set ylabel "distance from the Sun (million km)"
plot csv using 1:($2 / 1e9) with lines lc rgb "#1f5fa8"

set ylabel "speed (km/s)"
plot csv using 1:($3 / 1e3) with lines lc rgb "#b35900"

set xtics format "%g"
set xlabel "time since aphelion (days)"
set ylabel "(E − E_0) / |E_0|  (10^{-8})"
set yrange [-5:5]
set object 1 rect from graph 0, first band_lo to graph 1, first band_hi fc rgb "#e6f0e6" fs solid noborder behind
set label 1 sprintf("band of the run's extremes: %.2f·10^{-8}, the report's error 0.0000067 %%", band_hi - band_lo) \
    at graph 0.02, graph 0.93 font "sans,12"
plot csv using 1:($5 * 1e8) with lines lc rgb "#2e7d32"

unset multiplot
