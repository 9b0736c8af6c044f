green 25538
gradient 0
outline 454
