# Holds the CLIPBOARD selection from Tk with the UTF-8 text of the file
# named as the argument, says "ready" and serves it until ended.
import sys
import tkinter

with open(sys.argv[1], encoding="utf-8") as source:
    text = source.read()
root = tkinter.Tk()
root.withdraw()
root.clipboard_clear()
root.clipboard_append(text)
root.update()
print("ready", flush=True)
root.mainloop()
