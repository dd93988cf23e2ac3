import sys; print("")
