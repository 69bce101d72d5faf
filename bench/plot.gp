# plot.gp: nanoseconds per comparison against bytes compared, from ns.dat
# (written by report.py). usage: gnuplot -e "dat='ns.dat'; png='out.png'" plot.gp
set terminal pngcairo size 1200,760 font "sans,9" noenhanced
set output png
set logscale xy
set format x "%.0s%cB"
set xlabel "bytes compared (each side)"
set ylabel "ns per call"
set grid
set key top left
titles = "octet/lastdiff octet/equal oid/equal bmp/equal bit/lastdiff integer/lastdiff"
impls = "ours floor memcmp peer"
set multiplot layout 2,3 title "dercmp: ns per comparison (median CPU time), against the floor, raw memcmp and OpenSSL"
do for [p = 1:6] {
  set title word(titles, p)
  plot for [i = 1:4] dat index ((p - 1) * 4 + i - 1) using 1:2 \
       with linespoints pt 7 ps 0.5 lw 1.5 title word(impls, i)
}
unset multiplot
