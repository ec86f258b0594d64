// Until the trial window exists.
