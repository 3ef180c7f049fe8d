-- Default game start script.
print("tarvelonMain: started")
