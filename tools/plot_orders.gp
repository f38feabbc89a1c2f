# Every method's error after a year against the step, on log-log axes, from
# helioloop-study's orders and slopes tables: the energy error and the
# largest distance from the exact orbit on the Earth's orbit, each line's
# slope (the measured order) in its title; RK4's energy on the eccentric
# orbit, where its fourth order shows, and semi-implicit Euler's distance at
# the year's end, where its second order shows.
#
#   ./build/helioloop-study --table orders --output build/orders.csv
#   ./build/helioloop-study --table slopes --output build/slopes.csv
#   gnuplot -e "orders='build/orders.csv'; slopes='build/slopes.csv'" tools/plot_orders.gp > docs/orders.svg

if (!exists("orders")) orders = "build/orders.csv"
if (!exists("slopes")) slopes = "build/slopes.csv"

set datafile separator ","
set datafile columnheaders
set terminal svg size 800,1000 font "sans,13" linewidth 1.5 background "white"
set encoding utf8

methods = "semi-implicit explicit leapfrog rk4 yoshida4"
labels = "'semi-implicit Euler' 'explicit Euler' 'leapfrog' 'RK4' 'Yoshida 4'"
colours = "#2e7d32 #b3261e #1565c0 #6a1b9a #ef6c00"
method(i) = word(methods, i)
earth(i) = "earth," . method(i)

# The slopes as the study fitted them, column 6 the energy's, 8 the largest
# distance's.
array energy_slope[5]
array position_slope[5]
do for [i=1:5] {
  stats slopes using (strcol(1) . "," . strcol(2) eq earth(i) ? $6 : NaN) nooutput name "E"
  energy_slope[i] = E_max
  stats slopes using (strcol(1) . "," . strcol(2) eq earth(i) ? $8 : NaN) nooutput name "P"
  position_slope[i] = P_max
}
stats slopes using (strcol(1) . "," . strcol(2) eq "eccentric,rk4" ? $6 : NaN) nooutput name "ECC"
stats slopes using (strcol(1) . "," . strcol(2) eq "earth,semi-implicit" ? $7 : NaN) nooutput name "END"

set multiplot layout 2,1 margins 0.13,0.96,0.07,0.93 spacing 0,0.1 \
    title "Each integrator's order: its error after one year against the step" font "sans,15"
set grid lc rgb "#dddddd"
set border 3
set tics nomirror
set key top left Left reverse box lc rgb "#bbbbbb" width 1 opaque font "sans,11"
set logscale xy
set xrange [0.7:140000]
set format y "10^{%L}"
set xtics ("1 s" 1, "10 s" 10, "100 s" 100, "1000 s" 1000, "10^4 s" 10000, "10^5 s" 100000)
set xlabel "step size"

set ylabel "relative energy error after one year (%)"
set yrange [1e-13:1e8]
set ytics 100
plot for [i=1:5] orders using (strcol(1) . "," . strcol(2) eq earth(i) ? $3 : NaN):4 \
         with linespoints pt 7 ps 0.5 lc rgb word(colours, i) \
         title sprintf("%s (slope %.2f)", word(labels, i), energy_slope[i]), \
     orders using (strcol(1) . "," . strcol(2) eq "eccentric,rk4" ? $3 : NaN):4 \
         with linespoints pt 6 ps 0.5 dt 2 lc rgb word(colours, 4) \
         title sprintf("RK4, orbit of e = 0.3 (slope %.2f)", ECC_max)

set ylabel "largest distance from the exact orbit (m)"
set yrange [1e-3:1e17]
set ytics 1000
plot for [i=1:5] orders using (strcol(1) . "," . strcol(2) eq earth(i) ? $3 : NaN):6 \
         with linespoints pt 7 ps 0.5 lc rgb word(colours, i) \
         title sprintf("%s (slope %.2f)", word(labels, i), position_slope[i]), \
     orders using (strcol(1) . "," . strcol(2) eq earth(1) ? $3 : NaN):5 \
         with linespoints pt 6 ps 0.5 dt 2 lc rgb word(colours, 1) \
         title sprintf("semi-implicit Euler, at the year's end (slope %.2f)", END_max)

unset multiplot
