# The solar system's century against JPL's DE405, Newtonian and with the
# first post-Newtonian terms side by side: each body's heliocentric distance
# from DE405's position, on a log scale, from tools/de405_compare.py's
# tables (time_days,jd_tdb,mercury_km,...) of two runs from the same start.
#
#   gnuplot -e "newtonian='build/solar-newtonian-off.csv'; relativistic='build/solar-relativistic-off.csv'; start=1960" tools/plot_solar_system.gp > docs/solar-system.svg
#
# start: the calendar year of the runs' start, for the axis.

if (!exists("newtonian")) newtonian = "build/solar-newtonian-off.csv"
if (!exists("relativistic")) relativistic = "build/solar-relativistic-off.csv"
if (!exists("start")) start = 1960

set datafile separator ","
set datafile columnheaders
set terminal svg size 1100,560 font "sans,13" linewidth 1.5 background "white"
set encoding utf8

bodies = "mercury venus earth moon mars jupiter saturn uranus neptune pluto"
names = "Mercury Venus Earth Moon Mars Jupiter Saturn Uranus Neptune Pluto"
colours = "#7f7f7f #c9a227 #1f77b4 #111111 #d62728 #ff7f0e #8c564b #17becf #2c3e99 #e377c2"

set multiplot layout 1,2 margins 0.08,0.98,0.24,0.88 spacing 0.06,0 \
    title "The Sun, planets, Pluto and Moon from DE405's state: distance from DE405 over a century" font "sans,15"
set grid lc rgb "#dddddd"
set border 3
set tics nomirror
set logscale y
set yrange [0.01:20000]
set format y "10^{%L}"
set xrange [start:start + 100]
set xtics 20
set xlabel "year (TDB)"

set ylabel "heliocentric distance from DE405, km"
set title "Newtonian"
unset key
plot for [i = 1:words(bodies)] newtonian \
     using (start + $1 / 365.25):(column(word(bodies, i)."_km") > 0 ? column(word(bodies, i)."_km") : NaN) \
     with lines lc rgb word(colours, i) title word(names, i)

unset ylabel
set title "With the Einstein–Infeld–Hoffmann terms (--relativity)"
set key at screen 0.53, 0.07 center center horizontal maxrows 1 width 1 samplen 2
plot for [i = 1:words(bodies)] relativistic \
     using (start + $1 / 365.25):(column(word(bodies, i)."_km") > 0 ? column(word(bodies, i)."_km") : NaN) \
     with lines lc rgb word(colours, i) title word(names, i)
unset multiplot
