# a telnet server on port 2323: each caller's TCP socket is the standard
# input/output of one run of standalone.sh, and the door speaks telnet on it
socat TCP-LISTEN:2323,reuseaddr,fork EXEC:/opt/zandor/standalone.sh,nofork
