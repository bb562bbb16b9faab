-- Scores for one, two and three stars, per level (read into starTable).
level1 = {3000, 8000, 14000}
level2 = {3000, 8000, 14000}
