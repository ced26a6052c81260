-- Weights in pounds offered by the workout logs, lightest first.
-- Ids run 1, 2, 3, ... in ascending weight: the workout logs use weight id 1
-- as the default for every set, so id 1 is 0 lb (no added weight, for
-- body-weight exercises). Steps: 2.5 lb up to 20, 5 lb up to 100, 10 lb up
-- to 400. WtAttributes 32 (blank: delivered rows are not pending for the
-- handheld).
BEGIN;
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (1, 0, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (2, 2.5, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (3, 5, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (4, 7.5, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (5, 10, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (6, 12.5, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (7, 15, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (8, 17.5, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (9, 20, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (10, 25, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (11, 30, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (12, 35, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (13, 40, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (14, 45, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (15, 50, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (16, 55, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (17, 60, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (18, 65, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (19, 70, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (20, 75, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (21, 80, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (22, 85, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (23, 90, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (24, 95, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (25, 100, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (26, 110, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (27, 120, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (28, 130, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (29, 140, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (30, 150, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (31, 160, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (32, 170, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (33, 180, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (34, 190, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (35, 200, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (36, 210, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (37, 220, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (38, 230, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (39, 240, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (40, 250, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (41, 260, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (42, 270, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (43, 280, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (44, 290, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (45, 300, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (46, 310, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (47, 320, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (48, 330, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (49, 340, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (50, 350, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (51, 360, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (52, 370, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (53, 380, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (54, 390, 32);
INSERT INTO WeightsDB (ID, Weights, WtAttributes) VALUES (55, 400, 32);
COMMIT;
