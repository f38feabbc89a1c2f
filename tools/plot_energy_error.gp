# The two Euler steps' energy error in two panels, from helioloop-study's two
# tables: the relative error after one year against the step size, on log
# axes, and the largest deviation within each year of a century at a 1000 s
# step.
#
#   ./build/helioloop-study --table steps --output build/energy-steps.csv
#   ./build/helioloop-study --table years --output build/energy-years.csv
#   gnuplot -e "steps='build/energy-steps.csv'; years='build/energy-years.csv'" tools/plot_energy_error.gp > docs/energy-error.svg
#
# Installed as share/helioloop/plot_energy_error.gp: name the two tables with
# -e as above.

if (!exists("steps")) steps = "build/energy-steps.csv"
if (!exists("years")) years = "build/energy-years.csv"

set datafile separator ","
set datafile columnheaders
set terminal svg size 800,900 font "sans,13" linewidth 1.5 background "white"
set encoding utf8

# The slopes are the least-squares fits of log(error) against log(step) over
# the whole sweep.
stats steps using (log($1)):(log($2)) nooutput name "SEMI"
stats steps using (log($1)):(log($3)) nooutput name "EXPL"
stats steps using ($1 == 10 ? $3 / $2 : NaN) nooutput name "RATIO"

semi_colour = "#2e7d32"
expl_colour = "#b3261e"

set multiplot layout 2,1 margins 0.13,0.96,0.08,0.92 spacing 0,0.11 \
    title "Earth around the Sun: the energy error of the two Euler steps" font "sans,15"
set grid lc rgb "#dddddd"
set border 3
set tics nomirror
set key top left reverse Left box lc rgb "#bbbbbb" width 1 opaque

set logscale xy
set xrange [0.7:130000]
set yrange [1e-7:100]
set format y "10^{%L}"
set xtics ("1 s" 1, "10 s" 10, "1 min" 60, "10 min" 600, "1 h" 3600, "6 h" 21600, "1 day" 86400)
set xlabel "step size"
set ylabel "relative energy error after one year (%)"
set arrow 1 from 10, graph 0 to 10, graph 1 nohead dt 2 lc rgb "#888888" back
set label 1 sprintf("at 10 s, the simulator's step, explicit Euler's error is %.0f times as large", RATIO_max) \
    at graph 0.98, graph 0.06 right font "sans,12"
plot steps using 1:3 with linespoints pt 7 ps 0.7 lc rgb expl_colour \
         title sprintf("explicit Euler (slope %.3f)", EXPL_slope), \
     ''  using 1:2 with linespoints pt 7 ps 0.7 lc rgb semi_colour \
         title sprintf("semi-implicit Euler (slope %.3f)", SEMI_slope)

unset arrow 1
unset label 1
unset logscale x
set xrange [0:100]
set xtics 0,10,100 format "%g"
set yrange [1e-4:100]
set xlabel "year of the run (1000 s step)"
set ylabel "largest |E − E_0| / |E_0| within the year (%)"
plot years using 1:5 with lines lc rgb expl_colour title "explicit Euler: drifts", \
     ''  using 1:(abs($2) > abs($3) ? abs($2) : abs($3)) with lines lc rgb semi_colour \
         title "semi-implicit Euler: a bounded band"

unset multiplot
