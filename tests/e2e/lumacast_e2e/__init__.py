"""The end-to-end harness, one module for each job; `harness` gathers their names."""
